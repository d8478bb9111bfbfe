#include "app/test_automation.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <thread>
#include <nlohmann/json.hpp>
#include "app/BNAppDelegate.h"
#include "kit/foundation/notification_center.h"
#include "kit/foundation/queue.h"
#include "kit/ui/alert_panel.h"
#include "kit/ui/pasteboard.h"
#include "kit/ui/screen.h"
#include "share/GHShare.h"
#include "web/RVQWebViewController.h"

namespace TestAutomation {
namespace {

void say(const std::string& text) {
    std::string line = "automation: " + text + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

// The newest alert on screen in the window, if any.
std::shared_ptr<kit::AlertPanel> visibleAlert(const std::shared_ptr<kit::Window>& window) {
    if (!window) return nullptr;
    const auto& views = window->subviews();
    for (auto it = views.rbegin(); it != views.rend(); ++it)
        if (auto alert = std::dynamic_pointer_cast<kit::AlertPanel>(*it); alert && alert->isVisible()) return alert;
    return nullptr;
}

nlohmann::json state() {
    nlohmann::json s;
    auto delegate = BNAppDelegate::shared();
    auto window = delegate ? delegate->window() : nullptr;
    auto root = window ? window->rootViewController() : nullptr;
    s["root"] = !root ? "none" : (delegate->tabBarController() && root == delegate->tabBarController()) ? "tabs"
              : (root == delegate->viewController() ? "tutorial" : "other");
    s["tutorialPage"] = delegate && delegate->viewController() ? delegate->viewController()->currentPage() : -1;
    s["selectedTab"] = delegate && delegate->tabBarController() ? delegate->tabBarController()->selectedIndex() : -1;
    s["tabs"] = nlohmann::json::array();
    s["titles"] = nlohmann::json::array();
    for (int i = 0; i < BNAppDelegate::kTabCount; ++i) {
        auto nav = delegate ? delegate->nav(i) : nullptr;
        auto page = nav ? std::dynamic_pointer_cast<RVQWebViewController>(nav->topViewController()) : nullptr;
        std::string address, title;
        if (page && page->isViewLoaded() && page->webView()) {
            address = page->webView()->currentURL().value_or("");
            title = page->webView()->stringByEvaluatingJavaScriptFromString("document.title");
        }
        s["tabs"].push_back(address);
        s["titles"].push_back(title);
    }
    s["alert"] = nullptr;
    auto keyWindow = kit::Application::shared().keyWindow();
    if (auto alert = visibleAlert(keyWindow ? keyWindow : window)) {
        nlohmann::json buttons = nlohmann::json::array();
        for (int i = 0; i < alert->numberOfButtons(); ++i) buttons.push_back(alert->buttonTitleAtIndex(i));
        s["alert"] = {{"title", alert->title().value_or("")},
                      {"message", alert->message().value_or("")},
                      {"buttons", buttons},
                      {"transitioning", alert->isTransitioning()}};
    }
    auto bounds = kit::Screen::mainScreen().bounds();
    s["screen"] = {{"width", bounds.width()}, {"height", bounds.height()}};
    return s;
}

// The selected tab's navigation stack and its top site page.
std::shared_ptr<kit::NavigationController> selectedNav() {
    auto delegate = BNAppDelegate::shared();
    if (!delegate || !delegate->tabBarController()) return nullptr;
    return delegate->nav(delegate->tabBarController()->selectedIndex());
}

std::shared_ptr<RVQWebViewController> selectedPage() {
    auto nav = selectedNav();
    auto page = nav ? std::dynamic_pointer_cast<RVQWebViewController>(nav->topViewController()) : nullptr;
    return page && page->isViewLoaded() && page->webView() ? page : nullptr;
}

nlohmann::json pages() {
    nlohmann::json list = nlohmann::json::array();
    if (auto nav = selectedNav())
        for (const auto& controller : nav->viewControllers()) {
            auto page = std::dynamic_pointer_cast<RVQWebViewController>(controller);
            nlohmann::json entry = {{"url", nullptr}, {"title", nullptr}};
            if (page && page->url()) entry["url"] = *page->url();
            if (page && page->titleLabel() && page->titleLabel()->text()) entry["title"] = *page->titleLabel()->text();
            list.push_back(entry);
        }
    return list;
}

// The share panel on screen: its title, its cancel text and each target's caption
// with the icon's frame in window coordinates; null when none is up.
nlohmann::json sharePanel() {
    auto panel = GHShare::sharedHandler()->currentPanel();
    if (!panel || !panel->isVisible()) return nullptr;
    if (auto window = panel->window()) window->layoutIfNeeded();
    nlohmann::json items = nlohmann::json::array();
    for (size_t i = 0; i < panel->itemButtons().size(); ++i) {
        const auto& button = panel->itemButtons()[i];
        kit::Rect f = button->convertRectTo(button->bounds(), nullptr);
        items.push_back({{"caption", panel->captionLabels()[i]->text().value_or("")},
                         {"frame", {f.origin.x, f.origin.y, f.size.width, f.size.height}}});
    }
    const auto& cancel = panel->cancelButton();
    kit::Rect c = cancel->convertRectTo(cancel->bounds(), nullptr);
    return {{"title", panel->titleLabel()->text().value_or("")},
            {"cancel", cancel->currentTitle().value_or("")},
            {"cancelFrame", {c.origin.x, c.origin.y, c.size.width, c.size.height}},
            {"items", items}};
}

std::string rest(std::istringstream& in) {
    std::string text;
    std::getline(in >> std::ws, text);
    return text;
}

std::string dump(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

bool requested() { return std::getenv("KELVA_TEST_AUTOMATION") != nullptr; }

std::string perform(const std::string& command) {
    std::istringstream in(command);
    std::string verb;
    in >> verb;
    auto delegate = BNAppDelegate::shared();
    auto window = kit::Application::shared().keyWindow();
    if (!window && delegate) window = delegate->window();
    if (verb == "ping") return "pong";
    if (verb == "state") return dump(state());
    if (verb == "tap") {
        float x = 0, y = 0;
        if (!(in >> x >> y) || !window) return "error";
        window->sendTouch({x, y});
        return "ok";
    }
    if (verb == "select-tab") {
        int index = -1;
        if (!(in >> index) || !delegate || !delegate->tabBarController()) return "error";
        delegate->tabBarController()->setSelectedIndex(index);
        return "ok";
    }
    if (verb == "alert-tap") {
        int index = -1;
        auto alert = visibleAlert(window);
        if (!(in >> index) || !alert) return "no alert";
        if (index < 0 || index >= alert->numberOfButtons()) return "error";
        kit::Rect frame = alert->buttonFrameInWindow(index);
        window->sendTouch({frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2});
        return "ok";
    }
    if (verb == "open") {
        auto page = selectedPage();
        if (!page) return "error";
        page->setUrl(rest(in));
        page->refreshPage();
        return "ok";
    }
    // Answers are JSON texts so that any result fits on one line.
    if (verb == "eval") {
        auto page = selectedPage();
        if (!page) return "null";
        return dump(page->webView()->stringByEvaluatingJavaScriptFromString(rest(in)));
    }
    if (verb == "clipboard") {
        auto text = kit::Pasteboard::generalPasteboard().string();
        return text ? dump(*text) : "null";
    }
    if (verb == "pages") return dump(pages());
    if (verb == "share-panel") return dump(sharePanel());
    return "unknown command";
}

void start() {
    kit::Application::shared().setURLOpener([](const std::string& url) {
        say("opened " + url);
        return true;
    });
    // Every finished load, as it happens: waiting for one needs no polling.
    static int observer;
    kit::NotificationCenter::defaultCenter().addObserver(
        &observer, kit::kWebViewDidFinishLoadNotification,
        [](const kit::Notification& note) { say("loaded " + note.userInfo.at("url")); });
    std::thread([] {
        for (std::string line; std::getline(std::cin, line);)
            kit::MainQueue::async([line] { say(perform(line)); });
    }).detach();
}

}  // namespace TestAutomation
