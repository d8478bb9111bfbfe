/*
 * Passes a screen's share content to the shared share handler, then opens the share panel over the
 * given view.
 */
#include "member/screens/member_screen_share.h"

#include "share/GHShare.h"

namespace member_screens {

void share(const ShareContent& content, const std::shared_ptr<kit::View>& view) {
    auto handler = GHShare::sharedHandler();
    handler->setShareInfo(content.img, content.text, content.link, content.title);
    handler->showSharePannel(view);
}

}  // namespace member_screens
