#include "member/screens/member_screen_share.h"

namespace member_screens {

void share(const ShareContent&, const std::shared_ptr<kit::View>&) {}

}  // namespace member_screens
