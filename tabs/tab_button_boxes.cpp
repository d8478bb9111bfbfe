/*
 * Layout arithmetic for a tab's icon and title, plus the name rewrite used for the highlighted
 * icon.
 */
#include "tabs/tab_button_boxes.h"

#include <algorithm>
#include <cmath>

using kit::Rect;

TabButtonBoxes tabButtonBoxes(Rect r, kit::Size iconSize, bool titleShown, float titleHeight) {
    TabButtonBoxes b;
    float L = titleShown ? titleHeight : 0;
    float titleSpace = titleShown ? L + 2 : 0;
    float iw = iconSize.width, ih = iconSize.height;

    // Margins of 4 at the left and right, 6 at the top and 4 at the bottom.
    b.container = {r.x() + 4, r.y() + 6, r.width() - 8, r.height() - 10};
    const Rect& C = b.container;
    float CH = std::min(std::max(iw, ih) + titleSpace, C.height());
    b.content = {std::floor(C.midX() - C.width() / 2), std::floor(C.midY() - CH / 2), C.width(), CH};
    const Rect& K = b.content;
    b.titleBox = {K.x(), K.y() + CH - L, K.width(), L};
    b.iconArea = {K.x(), K.y(), K.width(), CH - titleSpace};
    const Rect& A = b.iconArea;

    // For example, bounds of 64 x 50, a 30 x 30 icon and a 13-point title give a 56 x 40 content
    // box, an icon area 25 tall, a 25 x 25 icon box at (19, 6), a flip line of 37 and a draw
    // rectangle at y 6.
    float m = std::min(ih, std::min(A.width(), A.height()));
    float width = 0, height = 0;
    if (ih > 0) {  // a missing icon has no size, and no ratio
        float ratio = iw / ih;
        if (iw >= ih) {
            width = m;
            height = std::floor(m / ratio);
        } else {
            height = m;
            width = std::floor(m * ratio);
        }
    }
    b.iconBox = {std::floor(K.midX() - width / 2), std::floor(A.midY() - height / 2), width, height};
    const Rect& I = b.iconBox;
    b.flipLine = r.height() - titleSpace + 2;
    b.iconDrawRect = {I.x(), b.flipLine - I.y() - I.height(), I.width(), I.height()};
    return b;
}

std::string highlightedImageName(const std::string& name) {
    static const std::string png = ".png", highlighted = "_h.png";
    std::string out;
    std::size_t from = 0;
    // The search resumes after each match, so "a.png.png" becomes "a_h.png_h.png", and a name
    // without ".png" comes back unchanged.
    for (std::size_t at; (at = name.find(png, from)) != std::string::npos; from = at + png.size())
        out.append(name, from, at - from).append(highlighted);
    return out.append(name, from, std::string::npos);
}
