#pragma once
// How a bar title is drawn: font, colour and shadow.
#include <optional>
#include "kit/graphics/font.h"
#include "kit/graphics/geometry.h"

namespace kit {

struct TextAttributes {
    std::optional<Font> font;
    std::optional<Color> textColor;
    std::optional<Color> shadowColor;
    Size shadowOffset;
    bool operator==(const TextAttributes&) const = default;
};

}  // namespace kit
