#pragma once
// A mouse's double click is one tap, as a person means it: the presses that
// continue a click (the same spot as the press before, within the desktop's
// double-click time) start no touch. Each finger's tap counts on its own.
#include <cstdint>
#include <optional>

namespace kit::gtk {

struct PointerPress {
    std::uint32_t time = 0;  // the event's, in milliseconds
    double x = 0, y = 0;
};

class MultiClick {
public:
    // Whether `press` continues the click before it. Every press is remembered,
    // so the third press of a triple click continues the second.
    bool continuesClick(const PointerPress& press, std::uint32_t doubleClickTime, double doubleClickDistance);

private:
    std::optional<PointerPress> last_;
};

}  // namespace kit::gtk
