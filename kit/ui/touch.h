#pragma once
// One finger on the screen. Positions are in window coordinates.
#include <memory>
#include "kit/graphics/geometry.h"

namespace kit {

class View;

enum class TouchPhase { Began, Moved, Ended, Cancelled };

struct Touch {
    TouchPhase phase = TouchPhase::Began;
    Point windowLocation;
    Point previousWindowLocation;
    Point startWindowLocation;
    double timestamp = 0;      // seconds, monotonic
    std::weak_ptr<View> view;  // the view the touch was delivered to
    // The location in `view`'s bounds coordinates (null view: window coordinates).
    Point locationIn(const View* view) const;
    Point previousLocationIn(const View* view) const;
};

}  // namespace kit
