/*
 * Keeps a list of handlers, each with an event bit mask and a token, and turns touches into events
 * and a highlighted state. touchesBegan starts tracking and highlights the control. touchesMoved
 * and touchesEnded act only while tracking, and they test the touch against tapArea. touchesEnded
 * and touchesCancelled stop tracking and clear the highlight. state() builds a bit set from the
 * flags, and each setter calls stateDidChange only when the value really changes.
 */
#include "kit/ui/control.h"

#include <algorithm>

namespace kit {

Control::Control() = default;

Control::Control(const Rect& frame) : View(frame) {}

int Control::addTarget(unsigned events, Handler handler) {
    // Tokens start at 1 and only increase, so within one control none is reused and 0 is never
    // handed out.
    int token = nextToken_++;
    targets_.push_back({token, events, std::move(handler)});
    return token;
}

int Control::addTarget(unsigned events, SimpleHandler handler) {
    // An empty simple handler is still stored; it just does nothing when it runs.
    return addTarget(events, Handler([handler = std::move(handler)](Control&) {
                         if (handler) handler();
                     }));
}

void Control::removeTarget(int token) {
    // An unknown token removes nothing.
    targets_.erase(std::remove_if(targets_.begin(), targets_.end(), [&](auto& t) { return t.token == token; }),
                   targets_.end());
}

void Control::sendActionsForControlEvents(unsigned events) {
    auto self = weak_from_this().lock();  // a handler may drop the last other reference
    // Handlers added or removed during dispatch take effect from the next event; a handler removed
    // mid-loop still runs this time.
    auto targets = targets_;
    for (auto& t : targets)
        if ((t.events & events) && t.handler) t.handler(*this);
}

unsigned Control::state() const {
    // Example: highlighted and selected give 1|4 = 5. Normal (0) means every flag is clear.
    unsigned s = ControlStateNormal;
    if (highlighted_) s |= ControlStateHighlighted;
    if (!enabled_) s |= ControlStateDisabled;
    if (selected_) s |= ControlStateSelected;
    return s;
}

void Control::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    stateDidChange();
}

void Control::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    stateDidChange();
}

void Control::setHighlighted(bool highlighted) {
    if (highlighted == highlighted_) return;
    highlighted_ = highlighted;
    stateDidChange();
}

// A disabled control hides itself and all its subviews from hit testing.
std::shared_ptr<View> Control::hitTest(Point point) { return enabled_ ? View::hitTest(point) : nullptr; }

Rect Control::tapArea() const {
    Rect b = bounds();
    if (!enabled_) return b;
    // Example: 30x20 bounds give dx = 7 and dy = 12, so the area is 44x44 on the same centre. A
    // side already at 44 or more is not grown.
    float dx = std::max(0.0f, (minimumTapSide - b.width()) / 2), dy = std::max(0.0f, (minimumTapSide - b.height()) / 2);
    return {b.x() - dx, b.y() - dy, b.width() + 2 * dx, b.height() + 2 * dy};
}

void Control::touchesBegan(const Touch&) {
    tracking_ = true;
    touchInside_ = true;
    setHighlighted(true);
    sendActionsForControlEvents(ControlEventTouchDown);
}

void Control::touchesMoved(const Touch& touch) {
    if (!tracking_) return;
    // The highlight follows whether the finger is inside the widened tap area.
    bool inside = tapArea().contains(touch.locationIn(this));
    bool was = touchInside_;
    touchInside_ = inside;
    setHighlighted(inside);
    // Enter and Exit fire only when the finger crosses the edge; DragInside or DragOutside fires
    // on every move.
    if (inside != was) sendActionsForControlEvents(inside ? ControlEventTouchDragEnter : ControlEventTouchDragExit);
    sendActionsForControlEvents(inside ? ControlEventTouchDragInside : ControlEventTouchDragOutside);
}

void Control::touchesEnded(const Touch& touch) {
    if (!tracking_) return;
    // Tracking and highlight are cleared before the handlers run, so a handler already sees the
    // control as idle.
    tracking_ = false;
    bool inside = tapArea().contains(touch.locationIn(this));
    setHighlighted(false);
    sendActionsForControlEvents(inside ? ControlEventTouchUpInside : ControlEventTouchUpOutside);
}

void Control::touchesCancelled(const Touch&) {
    if (!tracking_) return;
    tracking_ = false;
    setHighlighted(false);
    sendActionsForControlEvents(ControlEventTouchCancel);
}

}  // namespace kit
