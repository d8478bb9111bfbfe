#pragma once
// Hands a member screen's share content to the share manager and opens its panel.
#include <memory>
#include "kit/ui/view.h"
#include "member/screens/member_screen_bar.h"

namespace member_screens {
void share(const ShareContent& content, const std::shared_ptr<kit::View>& view);
}
