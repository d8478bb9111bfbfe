#pragma once
// The member session's process-wide values (main thread only).
#include <memory>
#include <string>

class TextMessageBubbleViewButton;

extern std::string gUserID;  // empty when logged out
extern std::string gUserName;
extern std::string gUserImg;        // file path of the member's avatar
extern std::string gDeviceID;       // "iphone" until start-up reads the device identifier
extern std::string gSystemVersion;  // "7.0" until start-up records it
extern int gUserLevel;
extern int gMsgCount;
extern bool gIsLogin;
extern bool gHasNewVersion;
extern std::shared_ptr<TextMessageBubbleViewButton> gMessageBubble;
