#pragma once
// The member screens in a navigation controller at the root of a key window, with
// the local site in process and a page host that records what it is asked.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>
#include "kit/foundation/config.h"
#include "kit/foundation/run_loop.h"
#include "kit/ui/alert_panel.h"
#include "kit/ui/label.h"
#include "kit/ui/navigation_controller.h"
#include "kit/ui/window.h"
#include "tests/support/member_fixture.h"
#include "web/PageHost.h"

// Records every call; checkUpdate runs the given check (on the caller's thread).
class RecordingPageHost : public PageHost {
public:
    std::vector<std::string> calls;
    std::vector<std::optional<LoginData>> logins;
    std::function<void()> check;

    void setTabBarHidden(bool hidden) override { calls.push_back(hidden ? "hide strip" : "show strip"); }
    int selectedTabIndex() const override { return 0; }
    int tabCount() const override { return 5; }
    void selectTab(int) override {}
    void passLoginToHomePage(const std::optional<LoginData>& login) override {
        calls.push_back("login");
        logins.push_back(login);
    }
    void passLogoutToHomePage() override { calls.push_back("logout"); }
    void openAccountScreen(kit::NavigationController&) override { calls.push_back("account"); }
    void checkUpdate() override {
        if (check) check();
    }
};

class ScreensTest : public MemberSiteTest {
public:
    void SetUp() override {
        MemberSiteTest::SetUp();
        std::string host = "127.0.0.1:" + std::to_string(port_);
        kit::Config::setForTesting("hosts.www", host);
        kit::Config::setForTesting("hosts.update", host);
        kit::View::setAnimationsImmediate(true);
        gHasNewVersion = false;
        host_ = std::make_shared<RecordingPageHost>();
        root_ = std::make_shared<kit::ViewController>();
        nav_ = std::make_shared<kit::NavigationController>(root_);
        window_ = std::make_shared<kit::Window>();
        window_->setRootViewController(nav_);
        window_->makeKeyAndVisible();
    }
    void TearDown() override {
        // Background tasks finish before the next test changes the site or the values.
        kit::RunLoop::runFor(0.1);
        nav_.reset();
        root_.reset();
        window_.reset();
        kit::View::setAnimationsImmediate(false);
        gHasNewVersion = false;
        MemberSiteTest::TearDown();
    }

    // Pushes the screen with the host, shown at once.
    template <class Screen>
    std::shared_ptr<Screen> push(const std::string& nibName) {
        auto screen = std::make_shared<Screen>(nibName);
        screen->setPageHost(host_);
        nav_->pushViewController(screen, false);
        window_->layoutIfNeeded();
        return screen;
    }

    // The visible alerts of the window, oldest first.
    std::vector<std::shared_ptr<kit::AlertPanel>> alerts() const {
        std::vector<std::shared_ptr<kit::AlertPanel>> found;
        for (const auto& view : window_->subviews())
            if (auto alert = std::dynamic_pointer_cast<kit::AlertPanel>(view); alert && alert->isVisible())
                found.push_back(alert);
        return found;
    }
    size_t alertsWithMessage(const std::string& message) const {
        size_t n = 0;
        for (const auto& alert : alerts()) n += alert->message() == message;
        return n;
    }

    // The control whose row shows `text` (a label inside it), or null.
    static std::shared_ptr<kit::Control> controlShowing(const std::shared_ptr<kit::View>& root,
                                                        const std::string& text) {
        for (const auto& sub : root->subviews()) {
            if (auto control = std::dynamic_pointer_cast<kit::Control>(sub)) {
                for (const auto& inner : control->subviews()) {
                    auto label = std::dynamic_pointer_cast<kit::Label>(inner);
                    if (label && label->text() == text) return control;
                }
            }
            if (auto found = controlShowing(sub, text)) return found;
        }
        return nullptr;
    }
    // A finger on the middle of the view.
    void tap(const std::shared_ptr<kit::View>& view) {
        ASSERT_TRUE(view);
        kit::Rect frame = view->convertRectTo(view->bounds(), nullptr);
        window_->sendTouch({frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2});
    }
    void tapRow(const std::shared_ptr<kit::ViewController>& screen, const std::string& text) {
        auto control = controlShowing(screen->view(), text);
        ASSERT_TRUE(control) << "no row " << text;
        tap(control);
    }

    std::shared_ptr<RecordingPageHost> host_;
    std::shared_ptr<kit::ViewController> root_;
    std::shared_ptr<kit::NavigationController> nav_;
    std::shared_ptr<kit::Window> window_;
};
