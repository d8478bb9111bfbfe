#pragma once
// The update check: fetch the update description, compare its version with the
// client's own, remember a newer one in gHasNewVersion and, while that is set,
// prompt the user on the main thread.
#include <memory>
#include <optional>
#include <string>

namespace kit {
class HandlerAlertView;
}

// The seven values of one check, starting from their defaults.
struct UpdateDescription {
    std::string version = "1.0";
    std::string minversion = "1.0";
    std::string url;
    std::string title = "咔咔玩家圈升级了";
    std::string text;
    std::string button1 = "体验新版";
    std::string button2 = "下次再说";
};

struct UpdatePrompt {
    std::string title;
    std::string message;
    std::string url;  // opened by the first button
    std::string button1;
    std::optional<std::string> button2;  // absent when the update is forced
};

struct UpdateCheck {
    // Runs one check on the calling thread (any thread); the prompt always
    // appears on the main thread. BNAppDelegate::CheckUpdate() forwards here.
    static void CheckUpdate();

    static std::string descriptionURL();
    // Defaults for whatever the body does not hold (no body, not XML, no "update").
    static UpdateDescription readDescription(const std::optional<std::string>& body);
    // Plain string order, character by character: "1.10" is older than "1.9".
    static bool isNewer(const std::string& version, const std::string& current);
    // The text's pieces between "&amp;", each followed by a line break.
    static std::string messageFromText(const std::string& text);
    // Records a newer version in gHasNewVersion; answers the prompt to show while it is set.
    static std::optional<UpdatePrompt> evaluate(const UpdateDescription& description, const std::string& current);
    // Main thread only.
    static std::shared_ptr<kit::HandlerAlertView> showPrompt(const UpdatePrompt& prompt);
};
