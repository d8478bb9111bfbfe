#pragma once
// A gesture recognizer sees every touch of the view it is attached to (and of that
// view's subviews) before the view does. Once it recognizes, the view's touch is
// cancelled and the rest of the touch goes to the recognizer only.
#include <memory>
#include "kit/ui/touch.h"

namespace kit {

class View;

class GestureRecognizer {
public:
    enum class State { Possible, Began, Changed, Ended, Cancelled, Failed };
    virtual ~GestureRecognizer() = default;

    State state() const { return state_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    std::shared_ptr<View> view() const { return view_.lock(); }

    virtual void touchesBegan(const Touch& touch) = 0;
    virtual void touchesMoved(const Touch& touch) = 0;
    virtual void touchesEnded(const Touch& touch) = 0;
    virtual void touchesCancelled(const Touch& touch) = 0;
    // Back to Possible after a touch sequence ends.
    virtual void reset() { state_ = State::Possible; }

    // True from Began until the touch sequence ends: the window then keeps the touch.
    bool hasRecognized() const { return recognized_; }

protected:
    void setState(State state);

private:
    friend class View;
    friend class Window;
    std::weak_ptr<View> view_;
    State state_ = State::Possible;
    bool enabled_ = true;
    bool recognized_ = false;
};

}  // namespace kit
