#pragma once
// A view that reports touches as events to handlers, and has a state
// (highlighted while touched, selected, disabled).
#include <functional>
#include <map>
#include <vector>
#include "kit/ui/view.h"

namespace kit {

// Events, as a bit set so one handler can listen to several.
enum ControlEvent : unsigned {
    ControlEventTouchDown = 1 << 0,
    ControlEventTouchDownRepeat = 1 << 1,
    ControlEventTouchDragInside = 1 << 2,
    ControlEventTouchDragOutside = 1 << 3,
    ControlEventTouchDragEnter = 1 << 4,
    ControlEventTouchDragExit = 1 << 5,
    ControlEventTouchUpInside = 1 << 6,
    ControlEventTouchUpOutside = 1 << 7,
    ControlEventTouchCancel = 1 << 8,
    ControlEventValueChanged = 1 << 12,
};

// A state is a bit set; Normal is none of the others.
enum ControlState : unsigned {
    ControlStateNormal = 0,
    ControlStateHighlighted = 1 << 0,
    ControlStateDisabled = 1 << 1,
    ControlStateSelected = 1 << 2,
};

class Control : public View {
public:
    using Handler = std::function<void(Control& sender)>;
    using SimpleHandler = std::function<void()>;

    Control();
    explicit Control(const Rect& frame);

    // Every call adds a handler; they run in the order added. Answers a token.
    int addTarget(unsigned events, Handler handler);
    int addTarget(unsigned events, SimpleHandler handler);
    void removeTarget(int token);
    // Runs the handlers of the event (a copy, so a handler may change them).
    void sendActionsForControlEvents(unsigned events);

    unsigned state() const;
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);
    bool isTracking() const { return tracking_; }

    std::shared_ptr<View> hitTest(Point point) override;
    // A finger is not a pointer: an enabled control takes taps over at least this
    // many points each way about its centre.
    static constexpr float minimumTapSide = 44;
    Rect tapArea() const override;
    // A disabled control takes no tap from a screen reader either.
    bool accessibilityActivate() override { return enabled_ && View::accessibilityActivate(); }
    void touchesBegan(const Touch& touch) override;
    void touchesMoved(const Touch& touch) override;
    void touchesEnded(const Touch& touch) override;
    void touchesCancelled(const Touch& touch) override;

protected:
    // Subclasses redraw themselves when the state changes.
    virtual void stateDidChange() { setNeedsDisplay(); }

private:
    struct Target {
        int token;
        unsigned events;
        Handler handler;
    };
    std::vector<Target> targets_;
    int nextToken_ = 1;
    bool enabled_ = true;
    bool selected_ = false;
    bool highlighted_ = false;
    bool tracking_ = false;
    bool touchInside_ = false;
};

}  // namespace kit
