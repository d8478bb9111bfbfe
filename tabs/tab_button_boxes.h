#pragma once
// Where a tab draws its parts, from its bounds, its icon's size and its title's
// height. The drawing and the tests both use this.
#include <string>
#include "kit/graphics/geometry.h"

struct TabButtonBoxes {
    kit::Rect container;  // the bounds less the margins
    kit::Rect content;    // icon and title together, centred in the container
    kit::Rect titleBox;   // the bottom of the content box; empty when no title shows
    kit::Rect iconArea;   // the content box above the title
    kit::Rect iconBox;    // the icon's box, before the flip
    float flipLine = 0;
    kit::Rect iconDrawRect;  // where the icon is drawn upright, in the tab's coordinates
};

// titleHeight counts only when titleShown; a missing icon has size 0 x 0.
TabButtonBoxes tabButtonBoxes(kit::Rect bounds, kit::Size iconSize, bool titleShown, float titleHeight);

// The highlighted icon's name: every ".png" becomes "_h.png".
std::string highlightedImageName(const std::string& name);
