/*
 * Holds the window's controllers and drives its single touch. The root controller's view is kept
 * at the bottom of the window's subviews, with presented controllers' views stacked above it;
 * topModal and shownBackControl search that stack front to back. A touch starts in beginTouchOn,
 * which records the target view and the enabled gesture recognizers from it up to the window. Each
 * later phase goes through deliver, which feeds the recognizers first, lets the first one that
 * recognizes take the touch from the view, may hand a moving touch to an enclosing scroll view,
 * and clears all touch state on end or cancel.
 */
#include "kit/ui/window.h"

#include <chrono>
#include <cmath>
#include "kit/ui/application.h"
#include "kit/ui/gesture_recognizer.h"
#include "kit/ui/navigation_bar.h"
#include "kit/ui/screen.h"
#include "kit/ui/scroll_view.h"
#include "kit/ui/view_controller.h"

namespace kit {

namespace {
// Seconds on the steady clock, so touch timestamps only grow and are unaffected by changes to the
// wall clock.
double now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

Window::Window() : Window(Screen::mainScreen().bounds()) {}

// A window starts hidden; makeKeyAndVisible is what shows it and sends the root its appearance
// callbacks.
Window::Window(const Rect& frame) : View(frame) { setHidden(true); }

Window::~Window() = default;

void Window::setRootViewController(const std::shared_ptr<ViewController>& controller) {
    // Setting the same controller again does nothing, so no appearance callbacks are repeated.
    if (controller == rootViewController_) return;
    auto old = rootViewController_;
    bool shown = !isHidden();
    // Appearance callbacks are sent only while the window is shown. The old root's disappearance
    // begins before its view is removed and ends after the new view is in place.
    if (old && shown) old->beginAppearance(false, false);
    if (old && old->isViewLoaded()) old->view()->removeFromSuperview();
    rootViewController_ = controller;
    if (controller) {
        auto view = controller->view();
        view->setFrame(contentFrame());
        view->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
        // Presented controllers stay above the root.
        insertSubview(view, 0);
    }
    if (old && shown) old->endAppearance(false, false);
    if (controller && shown) {
        controller->beginAppearance(true, false);
        controller->endAppearance(true, false);
    }
}

void Window::makeKeyAndVisible() {
    auto self = std::static_pointer_cast<Window>(shared_from_this());
    Application::shared().makeKey(self);
    if (!isHidden()) return;
    setHidden(false);
    if (rootViewController_) {
        rootViewController_->beginAppearance(true, false);
        rootViewController_->endAppearance(true, false);
    }
}

Rect Window::contentFrame() const {
    Rect b = bounds();
    // The status bar's height is taken off the top. For example, 320×480 bounds with a 20-point
    // bar give {0, 20, 320, 460}.
    return {0, Screen::statusBarHeight, b.width(), b.height() - Screen::statusBarHeight};
}

// Identity comparison against the application's key window; a window that was never made key is
// never the key window.
bool Window::isKeyWindow() const { return Application::shared().keyWindow().get() == this; }

std::shared_ptr<ViewController> Window::topPresentedController() const {
    return presented_.empty() ? rootViewController_ : presented_.back();
}

// Presented views go on top of every subview and are marked modal for accessibility, so a screen
// reader ignores the views beneath them.
void Window::addPresented(const std::shared_ptr<ViewController>& controller) {
    presented_.push_back(controller);
    auto view = controller->view();
    view->setFrame(contentFrame());
    view->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    view->setAccessibilityViewIsModal(true);
    addSubview(view);
}

void Window::removePresented(const ViewController& controller) {
    for (auto it = presented_.begin(); it != presented_.end(); ++it) {
        if (it->get() != &controller) continue;
        // Holds the controller alive after erase, so its view can still be removed from the
        // window.
        auto keep = *it;
        presented_.erase(it);
        if (keep->isViewLoaded()) keep->view()->removeFromSuperview();
        return;
    }
}

// Modals and the back button ---------------------------------------------------------

Window::ShownModal Window::topModal() const {
    // A candidate counts only when it is a Modal that takes input and its view is not hidden.
    auto shown = [](const std::shared_ptr<View>& view, Modal* modal) {
        return modal && modal->takesInput() && !view->isHidden() ? ShownModal{modal, view} : ShownModal{};
    };
    auto root = rootViewController_ && rootViewController_->isViewLoaded() ? rootViewController_->view() : nullptr;
    for (auto it = subviews().rbegin(); it != subviews().rend(); ++it) {
        const auto& view = *it;
        if (auto found = shown(view, dynamic_cast<Modal*>(view.get()))) return found;
        // A subview can belong to a presented controller, in which case the controller, not the
        // view, may be the Modal.
        for (const auto& controller : presented_)
            if (controller->isViewLoaded() && controller->view() == view)
                if (auto found = shown(view, dynamic_cast<Modal*>(controller.get()))) return found;
        if (view != root) continue;
        // The share panel sits on the root's view.
        for (auto sub = view->subviews().rbegin(); sub != view->subviews().rend(); ++sub)
            if (auto found = shown(*sub, dynamic_cast<Modal*>(sub->get()))) return found;
    }
    return {};
}

namespace {

// The topmost visible navigation bar in the tree, front to back.
std::shared_ptr<NavigationBar> topmostBar(const std::shared_ptr<View>& view) {
    // Hidden views and views with alpha below 0.01 cut off their whole subtree. Subviews are
    // searched front to back before the view itself, so the deepest, frontmost bar wins.
    if (view->isHidden() || view->alpha() < 0.01f) return nullptr;
    for (auto it = view->subviews().rbegin(); it != view->subviews().rend(); ++it)
        if (auto bar = topmostBar(*it)) return bar;
    return std::dynamic_pointer_cast<NavigationBar>(view);
}

}  // namespace

std::shared_ptr<Control> Window::shownBackControl() const {
    auto bar = topmostBar(std::const_pointer_cast<View>(shared_from_this()));
    auto item = bar ? bar->topItem() : nullptr;
    if (!item) return nullptr;
    // A back button counts only while it is actually inside the bar.
    if (bar->backButton()->superview() == bar) return bar->backButton();
    auto left = item->leftBarButtonItem();
    if (!left || !item->leftItemGoesBack()) return nullptr;
    auto control = std::dynamic_pointer_cast<Control>(left->view());
    // A left item stands in as a back control only when the item says it goes back and its control
    // is inside the bar, visible and enabled.
    return control && control->superview() == bar && !control->isHidden() && control->isEnabled() ? control : nullptr;
}

// Touches -----------------------------------------------------------------------

std::vector<std::shared_ptr<GestureRecognizer>> Window::recognizersFor(const std::shared_ptr<View>& view) const {
    std::vector<std::shared_ptr<GestureRecognizer>> found;
    // Collected from the view outward, so the innermost view's recognizers are offered each phase
    // first.
    for (auto v = view; v; v = v->superview())
        for (auto& r : v->gestureRecognizers())
            if (r->isEnabled()) found.push_back(r);
    return found;
}

void Window::beginTouch(Point point) { beginTouchOn(hitTest(point), point); }

void Window::tapView(const std::shared_ptr<View>& view) {
    // Converts to window coordinates, then targets the view directly without a hit test, so views
    // in front of it do not intercept the tap.
    Rect frame = view->convertRectTo(view->bounds(), nullptr);
    Point centre{frame.midX(), frame.midY()};
    beginTouchOn(view, centre);
    endTouch(centre);
}

void Window::beginTouchOn(const std::shared_ptr<View>& view, Point point) {
    // A new touch cancels any one still tracked before the interaction check, so a touch that is
    // ignored still ends the previous one.
    if (isTracking()) cancelTouch();
    if (Application::shared().isIgnoringInteractionEvents()) return;
    touch_ = Touch{};
    touch_.phase = TouchPhase::Began;
    touch_.windowLocation = touch_.previousWindowLocation = touch_.startWindowLocation = point;
    touch_.timestamp = now();
    touchView_ = view;
    touchRecognizers_ = recognizersFor(touchView_);
    gestureOwner_.reset();
    touch_.view = touchView_;
    deliver(TouchPhase::Began, point);
}

void Window::moveTouch(Point point) {
    if (!isTracking()) return;
    deliver(TouchPhase::Moved, point);
}

void Window::endTouch(Point point) {
    if (!isTracking()) return;
    deliver(TouchPhase::Ended, point);
}

void Window::cancelTouch() {
    if (!isTracking()) return;
    deliver(TouchPhase::Cancelled, touch_.windowLocation);
}

void Window::deliver(TouchPhase phase, Point point) {
    auto self = shared_from_this();
    touch_.phase = phase;
    touch_.previousWindowLocation = touch_.windowLocation;
    touch_.windowLocation = point;
    touch_.timestamp = now();

    // The hand-off is tried only while no recognizer owns the touch, and only on moves.
    if (phase == TouchPhase::Moved && !gestureOwner_) maybeHandToScrollView(point);

    // Recognizers see the touch first; the first to recognize takes it from the view.
    for (auto& r : std::vector(touchRecognizers_)) {
        // Once a recognizer owns the touch, the other recognizers hear nothing more, not even the
        // end or cancel.
        if (gestureOwner_ && r != gestureOwner_) continue;
        switch (phase) {
        case TouchPhase::Began: r->touchesBegan(touch_); break;
        case TouchPhase::Moved: r->touchesMoved(touch_); break;
        case TouchPhase::Ended: r->touchesEnded(touch_); break;
        case TouchPhase::Cancelled: r->touchesCancelled(touch_); break;
        }
        if (!gestureOwner_ && r->hasRecognized()) {
            gestureOwner_ = r;
            // The view is cancelled and dropped here, so it does not get the current phase below.
            // isTracking stays true through gestureOwner_.
            if (touchView_) {
                Touch cancelled = touch_;
                cancelled.phase = TouchPhase::Cancelled;
                auto view = std::move(touchView_);
                view->touchesCancelled(cancelled);
            }
        }
    }

    if (touchView_) {
        auto view = touchView_;
        switch (phase) {
        case TouchPhase::Began: view->touchesBegan(touch_); break;
        case TouchPhase::Moved: view->touchesMoved(touch_); break;
        case TouchPhase::Ended: view->touchesEnded(touch_); break;
        case TouchPhase::Cancelled: view->touchesCancelled(touch_); break;
        }
    }

    // The recognized flag is cleared before reset, so every recognizer starts the next touch
    // unrecognized.
    if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) {
        for (auto& r : touchRecognizers_) {
            r->recognized_ = false;
            r->reset();
        }
        touchRecognizers_.clear();
        touchView_.reset();
        gestureOwner_.reset();
    }
}

// A touch that starts on the content of a scroll view and moves far enough along
// a direction the scroll view scrolls becomes a drag of the scroll view.
void Window::maybeHandToScrollView(Point point) {
    // A touch that already went to a scroll view, or that was taken by a recognizer, is not handed
    // off again.
    if (!touchView_ || std::dynamic_pointer_cast<ScrollView>(touchView_)) return;
    float dx = point.x - touch_.startWindowLocation.x, dy = point.y - touch_.startWindowLocation.y;
    if (std::hypot(dx, dy) <= ScrollView::dragThreshold) return;
    // For example, a move of dx = 3 and dy = 10 is vertical, so the nearest enclosing, enabled
    // scroll view that scrolls vertically takes it. A tie counts as vertical.
    bool horizontal = std::fabs(dx) > std::fabs(dy);
    for (auto v = touchView_->superview(); v; v = v->superview()) {
        auto scroll = std::dynamic_pointer_cast<ScrollView>(v);
        if (!scroll || !scroll->isScrollEnabled()) continue;
        if (horizontal ? !scroll->scrollsHorizontally() : !scroll->scrollsVertically()) continue;
        Touch cancelled = touch_;
        cancelled.phase = TouchPhase::Cancelled;
        auto view = std::move(touchView_);
        // The old view hears a cancel, and the scroll view hears a began at the current location,
        // not the start.
        view->touchesCancelled(cancelled);
        touchView_ = scroll;
        touch_.view = scroll;
        Touch began = touch_;
        began.phase = TouchPhase::Began;
        scroll->touchesBegan(began);
        return;
    }
}

void Window::sendTouch(Point point) {
    beginTouch(point);
    endTouch(point);
}

void Window::sendTouches(const std::vector<Point>& points) {
    if (points.empty()) return;
    beginTouch(points.front());
    // Points {a, b, c, d} give began a, moved b and c, ended d. One point gives a tap, and two
    // points give a began and an ended with no move.
    for (std::size_t i = 1; i + 1 < points.size(); ++i) moveTouch(points[i]);
    endTouch(points.back());
}

}  // namespace kit
