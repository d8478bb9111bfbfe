/*
 * Converts a touch's window positions into a view's coordinates, and records in setState whether a
 * gesture recognizer has reached Began, Changed or Ended.
 */
#include "kit/ui/touch.h"

#include "kit/ui/gesture_recognizer.h"
#include "kit/ui/view.h"

namespace kit {

Point Touch::locationIn(const View* view) const {
    return view ? view->convertPointFrom(windowLocation, nullptr) : windowLocation;
}

Point Touch::previousLocationIn(const View* view) const {
    return view ? view->convertPointFrom(previousWindowLocation, nullptr) : previousWindowLocation;
}

void GestureRecognizer::setState(State state) {
    state_ = state;
    if (state == State::Began || state == State::Changed || state == State::Ended) recognized_ = true;
}

}  // namespace kit
