/*
 * Defines the session's shared globals. They start logged out, with the level and unread count at
 * zero.
 */
#include "member/session_values.h"

std::string gUserID;
std::string gUserName;
std::string gUserImg;
std::string gDeviceID = "iphone";
std::string gSystemVersion = "7.0";
int gUserLevel = 0;
int gMsgCount = 0;
bool gIsLogin = false;
bool gHasNewVersion = false;
std::shared_ptr<TextMessageBubbleViewButton> gMessageBubble;
