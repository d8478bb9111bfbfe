#pragma once
// A press held still for a while. The action runs when the press is recognized,
// on every movement after that, and when the finger lifts or the touch is cancelled.
#include <functional>
#include <memory>
#include "kit/foundation/run_loop.h"
#include "kit/ui/gesture_recognizer.h"

namespace kit {

class LongPressGestureRecognizer : public GestureRecognizer {
public:
    using Action = std::function<void(LongPressGestureRecognizer&)>;
    explicit LongPressGestureRecognizer(Action action = {});
    ~LongPressGestureRecognizer() override;

    void setAction(Action action) { action_ = std::move(action); }
    double minimumPressDuration() const { return minimumPressDuration_; }
    void setMinimumPressDuration(double seconds) { minimumPressDuration_ = seconds; }
    // How far the finger may wander (points) before the press counts as a drag instead.
    float allowableMovement() const { return allowableMovement_; }
    void setAllowableMovement(float points) { allowableMovement_ = points; }
    // Where the finger is, in window coordinates.
    Point location() const { return location_; }

    void touchesBegan(const Touch& touch) override;
    void touchesMoved(const Touch& touch) override;
    void touchesEnded(const Touch& touch) override;
    void touchesCancelled(const Touch& touch) override;
    void reset() override;

private:
    void fire(State state);
    void stopTimer();

    Action action_;
    double minimumPressDuration_ = 0.5;
    float allowableMovement_ = 10;
    Point start_;
    Point location_;
    std::shared_ptr<Timer> timer_;
};

}  // namespace kit
