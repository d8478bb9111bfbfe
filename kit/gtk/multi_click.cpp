/*
 * Remembers the last press and tells whether a new one falls within the double-click time and
 * distance of it.
 */
#include "kit/gtk/multi_click.h"

#include <cmath>

namespace kit::gtk {

bool MultiClick::continuesClick(const PointerPress& press, std::uint32_t doubleClickTime, double doubleClickDistance) {
    bool continues = last_ && press.time - last_->time <= doubleClickTime &&
                     std::hypot(press.x - last_->x, press.y - last_->y) <= doubleClickDistance;
    last_ = press;
    return continues;
}

}  // namespace kit::gtk
