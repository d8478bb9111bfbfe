/*
 * Implements View. The frame is an origin plus the bounds size, so the frame, bounds and centre
 * setters all write origin_ and bounds_. A size change autoresizes subviews by their masks and
 * then marks layout and display. setNeedsLayout defers layoutSubviews to one main-queue pass,
 * which layoutIfNeeded also runs on demand across the subtree. Subview edits go through attach,
 * which reparents, refuses cycles and sends superview and window notifications. Conversion, hit
 * testing and cairo drawing apply the same chain of frame centre, translation and bounds origin,
 * and visible changes on a window emit DisplaySignal.
 */
#include "kit/ui/view.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include "kit/foundation/queue.h"
#include "kit/ui/gesture_recognizer.h"
#include "kit/ui/view_controller.h"
#include "kit/ui/window.h"

namespace kit {

namespace {

// One axis of autoresizing: the flexible parts share the change in proportion
// to their sizes (equally when they are all zero).
void resizeAxis(float& position, float& length, float oldParent, float newParent, bool flexLead, bool flexLength,
                bool flexTrail) {
    float delta = newParent - oldParent;
    // Returns when this axis did not change size or no part is flexible.
    if (delta == 0 || !(flexLead || flexLength || flexTrail)) return;
    // trail is the gap from the view's far edge to the parent's: 320 − 10 − 100 = 210 in the
    // tests' example.
    float lead = position, trail = oldParent - position - length;
    float total = (flexLead ? lead : 0) + (flexLength ? length : 0) + (flexTrail ? trail : 0);
    int count = int(flexLead) + int(flexLength) + int(flexTrail);
    // Example: with lead 10 and width 100 both flexible and delta 80, total is 110, so the width
    // gains 72.7 and the lead 7.3.
    auto share = [&](float part) { return total > 0 ? delta * part / total : delta / count; };
    if (flexLead) position += share(lead);
    // The length never goes negative. The trailing margin is not stored; it is whatever remains.
    if (flexLength) length = std::max(0.0f, length + share(length));
}

// A point in the superview's bounds coordinates to the view's bounds coordinates.
Point intoView(const View& v, Point p) {
    Rect f = v.frame();
    Transform t = v.transform();
    // Works from the frame centre because translation and rotation act about it. The offset is
    // then un-rotated and taken back to the bounds origin.
    float dx = p.x - (f.midX() + t.translationX), dy = p.y - (f.midY() + t.translationY);
    if (t.rotation != 0) {
        float c = std::cos(-t.rotation), s = std::sin(-t.rotation);
        float rx = dx * c - dy * s, ry = dx * s + dy * c;
        dx = rx, dy = ry;
    }
    Rect b = v.bounds();
    return {dx + f.width() / 2 + b.x(), dy + f.height() / 2 + b.y()};
}

// The other way, translations only (what convertPoint promises).
Point outOfView(const View& v, Point p) {
    Rect f = v.frame(), b = v.bounds();
    Transform t = v.transform();
    return {p.x - b.x() + f.x() + t.translationX, p.y - b.y() + f.y() + t.translationY};
}

// Never destroyed: views that go while the process ends still emit.
std::map<DisplaySignal::Token, std::function<void()>>& displayHandlers() {
    static auto* handlers = new std::map<DisplaySignal::Token, std::function<void()>>;
    return *handlers;
}

}  // namespace

View::View() = default;

// The bounds origin starts at (0, 0); only the size comes from the frame.
View::View(const Rect& frame) : origin_(frame.origin), bounds_({0, 0}, frame.size) {}

View::~View() {
    // Clears each child's back-pointer, so superview() reports no parent for children that outlive
    // this view.
    for (auto& sub : subviews_) sub->superview_.reset();
}

// The frame is derived from origin_ and the bounds size, so the bounds origin (the scroll offset)
// never moves it.
Rect View::frame() const { return {origin_, bounds_.size}; }

void View::setFrame(const Rect& frame) {
    // The early return keeps an unchanged frame from triggering layout or display.
    if (frame == this->frame()) return;
    Size oldSize = bounds_.size;
    origin_ = frame.origin;
    bounds_.size = frame.size;
    // Autoresizing and layout happen only on a size change. A move alone only signals display.
    if (oldSize != frame.size) boundsSizeDidChange(oldSize);
    changed();
}

void View::setBounds(const Rect& bounds) {
    if (bounds == bounds_) return;
    Size oldSize = bounds_.size;
    Point c = center();
    bounds_ = bounds;
    // Recentres on the old centre: shrinking 21.8×15 to 10×10 around (50, 50) puts the origin at
    // (45, 45).
    origin_ = {c.x - bounds.width() / 2, c.y - bounds.height() / 2};
    if (oldSize != bounds.size) boundsSizeDidChange(oldSize);
    changed();
}

Point View::center() const { return {origin_.x + bounds_.width() / 2, origin_.y + bounds_.height() / 2}; }

void View::setCenter(Point center) {
    // Goes through setFrame, so a move that keeps the size skips autoresizing.
    setFrame({{center.x - bounds_.width() / 2, center.y - bounds_.height() / 2}, bounds_.size});
}

void View::setTransform(const Transform& transform) {
    if (transform == transform_) return;
    transform_ = transform;
    changed();
}

void View::boundsSizeDidChange(Size oldSize) {
    // Children are resized synchronously, while the layout pass is deferred by setNeedsLayout.
    if (autoresizesSubviews_) resizeSubviews(oldSize);
    setNeedsLayout();
    setNeedsDisplay();
}

void View::resizeSubviews(Size oldSize) {
    // Iterates over a copy, because a child's setFrame can emit to display handlers that may edit
    // this list.
    for (auto& sub : std::vector(subviews_)) {
        unsigned m = sub->autoresizingMask_;
        if (m == AutoresizingNone) continue;
        Rect f = sub->frame();
        // On each axis, the margin and length flags map to lead, length and trail.
        resizeAxis(f.origin.x, f.size.width, oldSize.width, bounds_.width(), m & AutoresizingFlexibleLeftMargin,
                   m & AutoresizingFlexibleWidth, m & AutoresizingFlexibleRightMargin);
        resizeAxis(f.origin.y, f.size.height, oldSize.height, bounds_.height(), m & AutoresizingFlexibleTopMargin,
                   m & AutoresizingFlexibleHeight, m & AutoresizingFlexibleBottomMargin);
        sub->setFrame(f);
    }
}

std::shared_ptr<View> View::viewWithTag(int tag) {
    // This view is checked before its children, so tag 0 matches an untagged root.
    if (tag_ == tag) return shared_from_this();
    for (auto& sub : subviews_)
        if (auto found = sub->viewWithTag(tag)) return found;
    return nullptr;
}

void View::setHidden(bool hidden) {
    if (hidden == hidden_) return;
    hidden_ = hidden;
    changed();
}

void View::setAlpha(float alpha) {
    // Clamped before comparing, so setting 1.5 when alpha is already 1 does nothing.
    alpha = std::clamp(alpha, 0.0f, 1.0f);
    if (alpha == alpha_) return;
    alpha_ = alpha;
    changed();
}

void View::setBackgroundColor(const Color& color) {
    if (color == backgroundColor_) return;
    backgroundColor_ = color;
    changed();
}

void View::setClipsToBounds(bool clips) {
    clipsToBounds_ = clips;
    changed();
}

// Hierarchy ------------------------------------------------------------------

void View::attach(const std::shared_ptr<View>& view, std::size_t index) {
    // Refuses null, this view itself, and any ancestor of this view, which would make a cycle.
    if (!view || view.get() == this || isDescendantOf(*view)) return;
    // The window is noted before the move, so the window notification goes out only when it
    // actually changes.
    Window* oldWindow = view->window();
    if (auto old = view->superview()) {
        auto& list = old->subviews_;
        // The view leaves its old parent before insertion. When that parent is this view, the
        // index below refers to the shortened list.
        list.erase(std::remove(list.begin(), list.end(), view), list.end());
        old->changed();
    }
    // An index past the end appends.
    index = std::min(index, subviews_.size());
    subviews_.insert(subviews_.begin() + std::ptrdiff_t(index), view);
    view->superview_ = weak_from_this();
    view->didMoveToSuperview();
    // notifyMovedToWindow reaches the whole moved subtree.
    if (view->window() != oldWindow) view->notifyMovedToWindow();
    changed();
}

void View::addSubview(const std::shared_ptr<View>& view) { attach(view, subviews_.size()); }

void View::insertSubview(const std::shared_ptr<View>& view, std::size_t index) { attach(view, index); }

void View::insertSubviewBelow(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling) {
    if (view == sibling) return;
    // Taking the view out first stops the sibling's index from being off by one when the view sat
    // before it.
    if (view && view->superview().get() == this) view->removeFromSuperview();
    auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
    // An unknown sibling sends the view to the top.
    attach(view, it == subviews_.end() ? subviews_.size() : std::size_t(it - subviews_.begin()));
}

void View::insertSubviewAbove(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling) {
    if (view == sibling) return;
    if (view && view->superview().get() == this) view->removeFromSuperview();
    auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
    // Adding 1 places the view just above the sibling.
    attach(view, it == subviews_.end() ? subviews_.size() : std::size_t(it - subviews_.begin()) + 1);
}

void View::bringSubviewToFront(const std::shared_ptr<View>& view) {
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    if (it == subviews_.end()) return;
    // rotate moves the view to the end without changing the order of the others.
    std::rotate(it, it + 1, subviews_.end());
    changed();
}

void View::removeFromSuperview() {
    auto parent = superview();
    if (!parent) return;
    auto self = shared_from_this();  // the superview held the last reference, maybe
    // Recorded before detaching, because window() is null afterwards.
    bool hadWindow = window() != nullptr;
    auto& list = parent->subviews_;
    list.erase(std::remove(list.begin(), list.end(), self), list.end());
    superview_.reset();
    parent->changed();
    didMoveToSuperview();
    // Only subtrees that were on a window hear the window change.
    if (hadWindow) notifyMovedToWindow();
}

void View::notifyMovedToWindow() {
    didMoveToWindow();
    for (auto& sub : std::vector(subviews_)) sub->notifyMovedToWindow();
}

bool View::isDescendantOf(const View& ancestor) const {
    for (auto v = superview(); v; v = v->superview())
        if (v.get() == &ancestor) return true;
    return false;
}

Window* View::window() {
    View* v = this;
    while (auto parent = v->superview()) v = parent.get();
    // The topmost ancestor counts as the window only if it really is a Window.
    return dynamic_cast<Window*>(v);
}

// Coordinates ------------------------------------------------------------------

Point View::convertPointTo(Point p, const View* other) const {
    const View* v = this;
    // Walks up to the root, undoing each level's bounds origin and adding its frame origin and
    // translation.
    while (auto parent = v->superview()) {
        p = outOfView(*v, p);
        v = parent.get();
    }
    // Going through window coordinates lets any two views in the same tree convert to each other.
    return other ? other->convertPointFrom(p, nullptr) : p;
}

Point View::convertPointFrom(Point p, const View* other) const {
    if (other) p = other->convertPointTo(p, nullptr);
    std::vector<const View*> chain;
    // Collects the chain up to the root, excluding the root, then applies the levels from the
    // outermost inwards.
    for (const View* v = this; v->superview(); v = v->superview().get()) chain.push_back(v);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        Rect f = (*it)->frame(), b = (*it)->bounds();
        Transform t = (*it)->transform();
        // The translation-only inverse of outOfView.
        p = {p.x - f.x() - t.translationX + b.x(), p.y - f.y() - t.translationY + b.y()};
    }
    return p;
}

// Only the origin is converted; the size is kept as it is.
Rect View::convertRectTo(const Rect& r, const View* other) const { return {convertPointTo(r.origin, other), r.size}; }

// Layout ------------------------------------------------------------------------

void View::setNeedsLayout() {
    needsLayout_ = true;
    std::weak_ptr<View> weak = weak_from_this();
    // layoutScheduled_ makes repeated requests before the queue runs share one pass.
    if (layoutScheduled_ || weak.expired()) return;  // being made: the first layoutIfNeeded runs it
    layoutScheduled_ = true;
    MainQueue::async([weak] {
        if (auto self = weak.lock()) {
            // Cleared before layoutIfNeeded, so a layout that asks for more layout schedules
            // another pass.
            self->layoutScheduled_ = false;
            self->layoutIfNeeded();
        }
    });
}

void View::layoutIfNeeded() {
    // Keeps this view alive for the rest of the call even if layout code drops the last other
    // reference.
    auto keep = weak_from_this().lock();
    if (needsLayout_) {
        // Cleared before layoutSubviews, so a request made inside it stays for a later pass.
        needsLayout_ = false;
        layoutSubviews();
        // layoutListener_ lets a controller react after its view's pass, as
        // TutorialPagerController does in viewDidLayoutSubviews.
        if (auto controller = layoutListener_.lock()) controller->viewDidLayoutSubviews();
    }
    // Descends even when this view had nothing pending, so a parent's call reaches pending
    // subviews.
    for (auto& sub : std::vector(subviews_)) sub->layoutIfNeeded();
}

// The default is the current size, so sizeToFit leaves a plain View unchanged.
Size View::sizeThatFits(Size) const { return bounds_.size; }

void View::sizeToFit() {
    Size s = sizeThatFits(bounds_.size);
    setFrame({origin_, s});
}

// Display ------------------------------------------------------------------------

void View::setNeedsDisplay() {
    needsDisplay_ = true;
    changed();
}

void View::drawRect(cairo_t*, const Rect&) {}

void View::renderContents(cairo_t* cr) {
    // Cleared at the start, so a setNeedsDisplay made while drawing stays set.
    needsDisplay_ = false;
    cairo_save(cr);
    // Shifts so that content drawn in bounds coordinates lands at the view's top-left; this shift
    // is what scrolls the content.
    cairo_translate(cr, -bounds_.x(), -bounds_.y());
    if (backgroundColor_.alpha > 0) {
        cairo_set_source_rgba(cr, backgroundColor_.red, backgroundColor_.green, backgroundColor_.blue,
                              backgroundColor_.alpha);
        cairo_rectangle(cr, bounds_.x(), bounds_.y(), bounds_.width(), bounds_.height());
        cairo_fill(cr);
    }
    // A nested save keeps state changed by drawRect from leaking into the children.
    cairo_save(cr);
    drawRect(cr, bounds_);
    cairo_restore(cr);
    for (auto& sub : std::vector(subviews_)) {
        // Hidden or fully transparent children are skipped together with their subtrees.
        if (sub->hidden_ || sub->alpha_ <= 0) continue;
        Rect f = sub->frame();
        cairo_save(cr);
        // Same centre-based transform as intoView: move to the frame centre plus translation,
        // rotate, then go back half the size to the frame's top-left.
        cairo_translate(cr, f.midX() + sub->transform_.translationX, f.midY() + sub->transform_.translationY);
        if (sub->transform_.rotation != 0) cairo_rotate(cr, sub->transform_.rotation);
        cairo_translate(cr, -f.width() / 2, -f.height() / 2);
        if (sub->clipsToBounds_) {
            cairo_rectangle(cr, 0, 0, f.width(), f.height());
            cairo_clip(cr);
        }
        bool translucent = sub->alpha_ < 1;
        // A translucent child is drawn into a group and composited once, so its overlapping parts
        // are not darkened twice.
        if (translucent) cairo_push_group(cr);
        sub->renderContents(cr);
        if (translucent) {
            cairo_pop_group_to_source(cr);
            cairo_paint_with_alpha(cr, sub->alpha_);
        }
        cairo_restore(cr);
    }
    cairo_restore(cr);
}

void View::changed() {
    // Only views on a window can be seen; the rest change silently.
    if (window()) DisplaySignal::emit();
}

// Touches ------------------------------------------------------------------------

bool View::pointInside(Point point) const { return bounds_.contains(point); }

std::shared_ptr<View> View::hitTest(Point point) {
    // Hidden, non-interactive or nearly invisible views (alpha below 0.01) take no hits, and
    // neither do their subtrees. The point is in this view's bounds coordinates.
    if (hidden_ || !userInteractionEnabled_ || alpha_ < 0.01f || !pointInside(point)) return nullptr;
    // Front-most, that is last added, first.
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        auto sub = *it;
        if (auto hit = sub->hitTest(intoView(*sub, point))) return hit;
    }
    // Reached only when no child was hit, before falling back to this view.
    if (auto near = nearestTapArea(point)) return near;
    return shared_from_this();
}

// A tap that missed every subview goes to the nearest one whose tap area holds it.
std::shared_ptr<View> View::nearestTapArea(Point point) const {
    std::shared_ptr<View> nearest;
    float best = std::numeric_limits<float>::max();
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        const auto& sub = *it;
        if (sub->hidden_ || !sub->userInteractionEnabled_ || sub->alpha_ < 0.01f) continue;
        Point p = intoView(*sub, point);
        Rect b = sub->bounds_;
        // Only points outside the child's bounds but inside its tapArea count; points inside the
        // bounds are left to the regular hit test.
        if (b.contains(p) || !sub->tapArea().contains(p)) continue;
        // The distance from the point to the bounds rectangle, 0 on an axis where the point lies
        // within it: x −5 against bounds 0..40 gives 5.
        float dx = std::max({b.minX() - p.x, 0.0f, p.x - b.maxX()});
        float dy = std::max({b.minY() - p.y, 0.0f, p.y - b.maxY()});
        float distance = std::hypot(dx, dy);
        if (distance < best) {
            best = distance;
            nearest = sub;
        }
    }
    return nearest;
}

void View::touchesBegan(const Touch& touch) {
    // Unhandled touches bubble up to the superview. An override that does not call the base stops
    // the chain.
    if (auto s = superview()) s->touchesBegan(touch);
}
void View::touchesMoved(const Touch& touch) {
    if (auto s = superview()) s->touchesMoved(touch);
}
void View::touchesEnded(const Touch& touch) {
    if (auto s = superview()) s->touchesEnded(touch);
}
void View::touchesCancelled(const Touch& touch) {
    if (auto s = superview()) s->touchesCancelled(touch);
}

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
    if (!recognizer) return;
    // A recognizer belongs to one view at a time, so it is taken from its old view first.
    if (auto old = recognizer->view()) old->removeGestureRecognizer(*recognizer);
    recognizer->view_ = weak_from_this();
    recognizers_.push_back(recognizer);
}

void View::removeGestureRecognizer(const GestureRecognizer& recognizer) {
    // Matches by identity, not by value.
    auto it = std::find_if(recognizers_.begin(), recognizers_.end(), [&](auto& r) { return r.get() == &recognizer; });
    if (it == recognizers_.end()) return;
    (*it)->view_.reset();
    recognizers_.erase(it);
}

// Display signal ---------------------------------------------------------------------

namespace DisplaySignal {

Token connect(std::function<void()> handler) {
    // Tokens start at 1 and increase with every connect.
    static Token next = 1;
    displayHandlers()[next] = std::move(handler);
    return next++;
}

void disconnect(Token token) { displayHandlers().erase(token); }

void emit() {
    // Skips copying the map when nothing is listening.
    if (displayHandlers().empty()) return;
    // Copied, so a handler may connect or disconnect while the signal is being emitted.
    auto handlers = displayHandlers();
    for (auto& [token, handler] : handlers) handler();
}

}  // namespace DisplaySignal

}  // namespace kit
