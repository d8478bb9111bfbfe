/*
 * Recognizes a press held for minimumPressDuration_ within allowableMovement_ points. touchesBegan
 * arms a timer, and if the state is still Possible when it fires, the state becomes Began and the
 * action runs. Moving too far before that fails the press. After recognition each move reports
 * Changed, and lifting or cancelling reports Ended or Cancelled. Leaving Possible, reset and the
 * destructor all stop the timer.
 */
#include "kit/ui/long_press.h"

#include <cmath>

namespace kit {

LongPressGestureRecognizer::LongPressGestureRecognizer(Action action) : action_(std::move(action)) {}

LongPressGestureRecognizer::~LongPressGestureRecognizer() { stopTimer(); }

// The state is set before the action runs, so the action sees the new state.
void LongPressGestureRecognizer::fire(State state) {
    setState(state);
    if (action_) action_(*this);
}

void LongPressGestureRecognizer::stopTimer() {
    if (timer_) timer_->invalidate();
    timer_.reset();
}

void LongPressGestureRecognizer::touchesBegan(const Touch& touch) {
    if (!isEnabled()) return;
    start_ = location_ = touch.windowLocation;
    stopTimer();
    // The destructor invalidates the timer, so `this` is alive whenever it fires.
    timer_ = after(minimumPressDuration_, [this] {
        if (state() == State::Possible) fire(State::Began);
    });
}

void LongPressGestureRecognizer::touchesMoved(const Touch& touch) {
    location_ = touch.windowLocation;
    if (state() == State::Possible) {
        // Distance is measured from the first touch: drifting 6 points right and then 6 up is
        // about 8.5 points away, which is still within 10.
        if (std::hypot(location_.x - start_.x, location_.y - start_.y) > allowableMovement_) {
            stopTimer();
            setState(State::Failed);
        }
        return;
    }
    if (state() == State::Began || state() == State::Changed) fire(State::Changed);
}

void LongPressGestureRecognizer::touchesEnded(const Touch& touch) {
    location_ = touch.windowLocation;
    stopTimer();
    if (state() == State::Began || state() == State::Changed) fire(State::Ended);
    else if (state() == State::Possible) setState(State::Failed);
}

void LongPressGestureRecognizer::touchesCancelled(const Touch& touch) {
    location_ = touch.windowLocation;
    stopTimer();
    if (state() == State::Began || state() == State::Changed) fire(State::Cancelled);
    else if (state() == State::Possible) setState(State::Failed);
}

void LongPressGestureRecognizer::reset() {
    stopTimer();
    GestureRecognizer::reset();
}

}  // namespace kit
