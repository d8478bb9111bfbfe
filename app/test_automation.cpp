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
#include "kit/ui/refresh_control.h"
#include "kit/ui/screen.h"
#include "screens/GHAbountViewController.h"
#include "screens/GHMySettingViewController.h"
#include "screens/GHMyinfoViewController.h"
#include "tabs/TabBar.h"
#include "member/session_values.h"
#include "widgets/TextMessageBubbleViewButton.h"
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

nlohmann::json pickerState();

nlohmann::json state() {
    nlohmann::json s;
    auto delegate = BNAppDelegate::shared();
    auto window = delegate ? delegate->window() : nullptr;
    auto root = window ? window->rootViewController() : nullptr;
    s["root"] = !root ? "none"
                : (delegate->tabBarController() && root == delegate->tabBarController())
                    ? "tabs"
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
    s["picker"] = pickerState();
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
    s["strip"] = nullptr;
    if (auto tabs = delegate ? delegate->tabBarController() : nullptr; tabs && tabs->tabBar()) {
        kit::Rect frame = tabs->tabBar()->convertRectTo(tabs->tabBar()->bounds(), nullptr);
        s["strip"] = {{"hidden", tabs->tabBar()->isHidden()},
                      {"frame", {frame.origin.x, frame.origin.y, frame.size.width, frame.size.height}}};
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

// The picture library of the end-to-end tests: every choice is the given file.
class FileImageSource : public kit::ImageSource {
public:
    explicit FileImageSource(std::string path) : path_(std::move(path)) {}
    void choosePhoto(std::function<void(std::optional<std::string>)> done) override { done(path_); }

private:
    std::string path_;
};

// The picker of the selected tab's top page, while one is open.
std::shared_ptr<kit::ImagePickerController> openPicker() {
    auto nav = selectedNav();
    auto page = nav ? std::dynamic_pointer_cast<RVQWebViewController>(nav->topViewController()) : nullptr;
    return page ? page->picker_library() : nullptr;
}

nlohmann::json pickerState() {
    auto picker = openPicker();
    if (!picker) return nullptr;
    nlohmann::json p = {{"source", picker->sourceType() == kit::ImagePickerSourceType::Camera ? "camera" : "library"},
                        {"screens", picker->viewControllers().size()},
                        {"crop", nullptr}};
    if (auto crop = picker->cropScreen()) {
        kit::Rect r = crop->cropRect();
        p["crop"] = {r.x(), r.y(), r.width(), r.height()};
        p["picture"] = {crop->image()->size().width, crop->image()->size().height};
        if (crop->isViewLoaded()) {
            kit::Rect f = crop->view()->convertRectTo(crop->cropFrame(), nullptr);
            p["cropFrame"] = {f.x(), f.y(), f.width(), f.height()};
        }
    }
    return p;
}

// A tap at the middle of a view, through the window like a finger.
bool tapView(const std::shared_ptr<kit::Window>& window, const std::shared_ptr<kit::View>& view) {
    if (!window || !view || view->window() != window.get()) return false;
    window->layoutIfNeeded();
    kit::Rect f = view->convertRectTo(view->bounds(), nullptr);
    window->sendTouch({f.midX(), f.midY()});
    return true;
}

nlohmann::json labelState(const std::shared_ptr<kit::Label>& label) {
    if (!label) return nullptr;
    return {{"text", label->text() ? nlohmann::json(*label->text()) : nlohmann::json()}, {"hidden", label->isHidden()}};
}

// The selected tab's top controller: what kind of screen, its bar title, and the
// state of the member screens' parts.
nlohmann::json topScreen() {
    auto nav = selectedNav();
    auto top = nav ? nav->topViewController() : nullptr;
    auto delegate = BNAppDelegate::shared();
    auto window = delegate ? delegate->window() : nullptr;
    bool presented = window && !window->presentedControllers().empty();
    nlohmann::json s = {{"kind", "none"}, {"title", nullptr}, {"presented", presented}};
    if (!top) return s;
    if (auto label = std::dynamic_pointer_cast<kit::Label>(top->navigationItem()->titleView()); label && label->text())
        s["title"] = *label->text();
    if (std::dynamic_pointer_cast<RVQWebViewController>(top)) {
        s["kind"] = "page";
    } else if (auto account = std::dynamic_pointer_cast<GHMyinfoViewController>(top)) {
        s["kind"] = "account";
        if (account->isViewLoaded()) {
            s["nickname"] = labelState(account->mynicknameLbl());
            s["level"] = labelState(account->mylevelLbl());
            s["count"] = labelState(account->messagecountLbl());
            s["prompt"] = labelState(account->loninLbl());
            s["quitHidden"] = account->quitBtn() && account->quitBtn()->isHidden();
        }
    } else if (auto settings = std::dynamic_pointer_cast<GHMySettingViewController>(top)) {
        s["kind"] = "settings";
        if (settings->isViewLoaded()) s["tipHidden"] = settings->updateTip() && settings->updateTip()->isHidden();
    } else if (std::dynamic_pointer_cast<GHAbountViewController>(top)) {
        s["kind"] = "about";
    } else {
        s["kind"] = "other";
    }
    return s;
}

// The control in the view tree that shows `text` (its title, or a label inside it).
std::shared_ptr<kit::Control> controlShowing(const std::shared_ptr<kit::View>& root, const std::string& text) {
    for (const auto& sub : root->subviews()) {
        if (auto control = std::dynamic_pointer_cast<kit::Control>(sub)) {
            if (auto button = std::dynamic_pointer_cast<kit::Button>(control); button && button->currentTitle() == text)
                return control;
            for (const auto& inner : control->subviews()) {
                auto label = std::dynamic_pointer_cast<kit::Label>(inner);
                if (label && label->text() == text) return control;
            }
        }
        if (auto found = controlShowing(sub, text)) return found;
    }
    return nullptr;
}

std::string tapMiddle(const std::shared_ptr<kit::Window>& window, const std::shared_ptr<kit::View>& view) {
    if (window) window->layoutIfNeeded();  // a bar item set just now is placed on the next pass
    if (!window || !view || !view->window()) return "not found";
    kit::Rect frame = view->convertRectTo(view->bounds(), nullptr);
    window->sendTouch({frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2});
    return "ok";
}

nlohmann::json windowRect(const std::shared_ptr<kit::View>& view) {
    if (!view || !view->window()) return nullptr;
    kit::Rect r = view->convertRectTo(view->bounds(), nullptr);
    return {r.x(), r.y(), r.width(), r.height()};
}

// The top page's bar items and the unread-count bubble, in window coordinates.
nlohmann::json chrome() {
    nlohmann::json c = {{"bubble", nullptr}, {"left", nullptr}, {"right", nlohmann::json::array()}, {"presented", 0}};
    auto delegate = BNAppDelegate::shared();
    if (auto window = delegate ? delegate->window() : nullptr) c["presented"] = window->presentedControllers().size();
    if (gMessageBubble)
        c["bubble"] = {{"hidden", gMessageBubble->isHidden()},
                       {"text", gMessageBubble->titleForState(kit::ControlStateNormal).value_or("")},
                       {"frame", windowRect(gMessageBubble)}};
    auto nav = selectedNav();
    auto top = nav ? nav->topViewController() : nullptr;
    if (!top) return c;
    const auto& item = top->navigationItem();
    if (auto left = item->leftBarButtonItem()) c["left"] = windowRect(left->customView());
    for (const auto& right : item->rightBarButtonItems())
        c["right"].push_back(right ? windowRect(right->customView()) : nullptr);
    return c;
}

// The selected page's pull-to-refresh: its scroll view, our header (tag 998)
// or the system control.
nlohmann::json refreshState() {
    auto page = selectedPage();
    if (!page || !page->currentScrollView()) return nullptr;
    auto scroll = page->currentScrollView();
    nlohmann::json s = {{"offset", scroll->contentOffset().y},
                        {"dragging", scroll->isDragging()},
                        {"header", nullptr},
                        {"control", nullptr}};
    if (auto header = std::dynamic_pointer_cast<PullToRefreshView>(page->webView()->viewWithTag(998)))
        s["header"] = {{"state", header->state()}, {"status", header->statusLabel()->text().value_or("")}};
    if (auto control = page->refreshControl())
        s["control"] = {{"refreshing", control->isRefreshing()}, {"title", control->title().value_or("")}};
    return s;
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
    if (verb == "picker-file") {
        std::string path = rest(in);
        if (path.empty()) return "error";
        kit::ImagePickerController::setImageSource(std::make_shared<FileImageSource>(path));
        return "ok";
    }
    if (verb == "picker-cancel") {
        auto picker = openPicker();
        auto screen = picker ? picker->topViewController() : nullptr;
        auto item = screen ? screen->navigationItem()->rightBarButtonItem() : nullptr;
        if (!item) return "no picker";
        return tapView(window, item->view()) ? "ok" : "error";
    }
    if (verb == "crop-use" || verb == "crop-cancel") {
        auto picker = openPicker();
        auto crop = picker ? picker->cropScreen() : nullptr;
        if (!crop) return "no crop";
        return tapView(window, verb == "crop-use" ? crop->useButton() : crop->cancelButton()) ? "ok" : "error";
    }
    if (verb == "screen") return dump(topScreen());
    if (verb == "tap-text") {
        auto nav = selectedNav();
        auto top = nav ? nav->topViewController() : nullptr;
        if (!top || !top->isViewLoaded()) return "not found";
        return tapMiddle(window, controlShowing(top->view(), rest(in)));
    }
    if (verb == "tap-bar") {
        auto nav = selectedNav();
        auto top = nav ? nav->topViewController() : nullptr;
        if (!top) return "not found";
        std::string side;
        size_t index = 0;
        in >> side >> index;
        const auto& right = top->navigationItem()->rightBarButtonItems();
        auto item = side == "left" ? top->navigationItem()->leftBarButtonItem()
                                   : (index < right.size() ? right[index] : nullptr);
        return tapMiddle(window, item ? item->view() : nullptr);
    }
    if (verb == "chrome") return dump(chrome());
    if (verb == "refresh") return dump(refreshState());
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
        for (std::string line; std::getline(std::cin, line);) kit::MainQueue::async([line] { say(perform(line)); });
    }).detach();
}

}  // namespace TestAutomation
