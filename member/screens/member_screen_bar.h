#pragma once
// What the three member screens share: the bar's title label, the back and share
// buttons made anew at each appearance, and the client's default share content.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include "kit/ui/label.h"
#include "kit/ui/view_controller.h"

namespace member_screens {

struct ShareContent {
    std::optional<std::string> img, text, link, title;
};

// The picture "weixin_thumb@2x.png", the recommendation text, the site's "/app/"
// page on the www host and the client's name.
ShareContent defaultShareContent();

// Frame (-10, -2, 320, 44), clear, system font 20, white, left-aligned.
std::shared_ptr<kit::Label> makeTitleLabel(const std::string& text);

// Hides the system back button; the left item is "back.png" at (0, 0, 22, 19.5),
// the one right item "share.png" at (10, 5, 30, 23), each sending its action on
// touch-up inside. The screen is held weakly by both buttons.
void setBarButtons(kit::ViewController& screen, std::function<void()> back, std::function<void()> share);

}  // namespace member_screens
