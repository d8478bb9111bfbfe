/*
 * Tests InterfaceFile, which builds a view tree from JSON text. The file gives each view's class,
 * frame and typed properties. It names outlets that the owning view controller looks up by name
 * and type, and binds actions to handlers the owner registered. Screen builds its view from
 * screenFile in loadView. Broken files throw InterfaceFileError, whose message names the file and
 * a dotted path to the bad field.
 */
#include <gtest/gtest.h>
#include "kit/foundation/log.h"
#include "kit/ui/button.h"
#include "kit/ui/image_view.h"
#include "kit/ui/interface_file.h"
#include "kit/ui/label.h"
#include "kit/ui/view_controller.h"
#include "kit/ui/window.h"

namespace kit {
namespace {

// The label's textColor is hex with alpha 0x80, and its tag 3 lets viewWithTag find it. The button
// lists one action its owner registers and one it lacks.
const char* screenFile = R"({
  "view": { "class": "View", "frame": [0, 0, 320, 460],
    "properties": { "backgroundColor": "#ffffff", "autoresizing": ["flexibleWidth", "flexibleHeight"] },
    "subviews": [
      { "class": "Label", "frame": [10, 10, 300, 20], "outlet": "nameLabel",
        "properties": { "text": "游客", "font": ["STHeitiSC-Medium", 14], "textColor": "#ff000080",
                        "textAlignment": "center", "numberOfLines": 2, "tag": 3 } },
      { "class": "Button", "frame": [10, 40, 100, 30], "outlet": "loginButton",
        "properties": { "title": "登录", "highlightedTitleColor": [1, 0, 0, 1], "hidden": false },
        "actions": { "touchUpInside": "handleLogin", "touchDown": "handleMissing" } },
      { "class": "ImageView", "frame": [0, 100, 50, 50], "outlet": "avatar",
        "properties": { "contentMode": "scaleAspectFit", "hidden": true } }
    ] } })";

class Screen : public ViewController {
public:
    int logins = 0;
    Screen() {
        // Only handleLogin is registered, so the file's handleMissing action cannot be bound and
        // is logged instead.
        registerAction("handleLogin", [this](Control&) { ++logins; });
    }
    // Passing `this` as owner lets outlets and actions resolve against this screen. The last
    // argument is the name that error messages report.
    void loadView() override { setView(InterfaceFile::loadFromText(screenFile, this, "Screen.json")); }
};

TEST(InterfaceFileTest, BuildsTheTreeAndConnectsOutletsAndActions) {
    // Collects log output for the test's duration so the unbound action's message can be checked.
    LogCapture capture;
    auto screen = std::make_shared<Screen>();
    auto root = screen->view();
    ASSERT_EQ(root->subviews().size(), 3u);
    EXPECT_EQ(root->backgroundColor(), Color::white(1));
    EXPECT_EQ(root->autoresizingMask(), AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);

    auto name = screen->outlet<Label>("nameLabel");
    ASSERT_TRUE(name);
    EXPECT_EQ(name->text(), "游客");
    EXPECT_EQ(name->font(), Font::named("STHeitiSC-Medium", 14));
    EXPECT_EQ(name->textColor(), Color::rgb(1, 0, 0, float(0x80) / 255));
    EXPECT_EQ(name->textAlignment(), TextAlignment::Center);
    EXPECT_EQ(name->numberOfLines(), 2);
    EXPECT_EQ(root->viewWithTag(3), name);
    EXPECT_TRUE(screen->outlet<ImageView>("avatar")->isHidden());
    // outlet<T> casts to the requested type, so asking for the button as a Label returns nullptr,
    // not an error.
    EXPECT_EQ(screen->outlet<Label>("loginButton"), nullptr) << "an outlet of another class casts to nothing";

    auto login = screen->outlet<Button>("loginButton");
    EXPECT_EQ(login->titleForState(ControlStateNormal), "登录");
    EXPECT_EQ(login->titleColorForState(ControlStateHighlighted), Color::rgb(1, 0, 0));
    EXPECT_TRUE(capture.contains("handleMissing")) << "an action the owner lacks is logged";

    auto window = std::make_shared<Window>(Rect(0, 0, 320, 480));
    window->setRootViewController(screen);
    // 20 + 55 reads as the root view's 20-point offset in the window plus y 55, which falls inside
    // the button's 40..70 span.
    window->sendTouch({60, 20 + 55});
    EXPECT_EQ(screen->logins, 0) << "a hidden window takes no touches";
    window->makeKeyAndVisible();
    window->sendTouch({60, 20 + 55});
    EXPECT_EQ(screen->logins, 1);
}

TEST(InterfaceFileTest, ErrorsNameTheFileAndThePlace) {
    struct Case {
        const char* name;
        const char* json;
        const char* fragment;
    };
    // Each case is a small broken file. Places are written as dotted paths with array indices. In
    // the nested case the empty first subview loads without error, so the fault is reported at
    // subviews[1].
    const Case cases[] = {
        {"not JSON", "{", "not valid JSON"},
        {"no view", R"({"views": {}})", "no \"view\""},
        {"unknown class", R"({"view": {"class": "Slider"}})", "Slider"},
        {"bad frame", R"({"view": {"frame": [0, 0, 10]}})", "view.frame"},
        {"bad colour", R"({"view": {"properties": {"backgroundColor": "red"}}})", "backgroundColor"},
        {"property of another class", R"({"view": {"properties": {"text": "x"}}})", "view.properties.text"},
        {"nested place", R"({"view": {"subviews": [{}, {"class": "Label", "properties": {"font": 3}}]}})",
         "view.subviews[1].properties.font"},
        {"actions on a plain view", R"({"view": {"actions": {"touchUpInside": "x"}}})", "only controls"},
    };
    for (const auto& c : cases) {
        try {
            // With a nullptr owner there is nothing to bind. Reaching ADD_FAILURE means no
            // exception was thrown.
            InterfaceFile::loadFromText(c.json, nullptr, "Broken.json");
            ADD_FAILURE() << c.name << ": no error";
        } catch (const InterfaceFileError& e) {
            std::string what = e.what();
            EXPECT_NE(what.find("Broken.json"), std::string::npos) << c.name << ": " << what;
            EXPECT_NE(what.find(c.fragment), std::string::npos) << c.name << ": " << what;
        }
    }
}

TEST(InterfaceFileTest, RegisteredClassesAndMissingFiles) {
    class Badge : public View {};
    // Registering a factory makes "Badge" usable as a class in files, and the dynamic cast shows
    // the factory's object is the one returned. load takes a name rather than text and throws when
    // no such file exists.
    InterfaceFile::registerViewClass("Badge", [] { return std::make_shared<Badge>(); });
    auto view = InterfaceFile::loadFromText(R"({"view": {"class": "Badge", "frame": [1, 2, 3, 4]}})", nullptr);
    EXPECT_TRUE(std::dynamic_pointer_cast<Badge>(view));
    EXPECT_EQ(view->frame(), Rect(1, 2, 3, 4));
    EXPECT_THROW(InterfaceFile::load("NoSuchScreen", nullptr), InterfaceFileError);
}

}  // namespace
}  // namespace kit
