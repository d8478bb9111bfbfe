/*
 * Drives the client from standard input for end-to-end tests. start installs an address opener and
 * a page-load observer that print lines, then starts a detached thread that reads one command per
 * line. Each line is queued to the main queue, where perform looks up its verb in the verbs table
 * and prints the answer after "automation: ". Commands that touch the window first wait on the
 * reader thread until no screen transition is blocking input. The query verbs build JSON snapshots
 * by walking the controllers and views reachable from BNAppDelegate::shared().
 */
#include "app/test_automation.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <thread>
#include <nlohmann/json.hpp>
#include "app/BNAppDelegate.h"
#include "kit/foundation/notification_center.h"
#include "kit/foundation/queue.h"
#include "kit/ui/alert_panel.h"
#include "kit/ui/application.h"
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

// The whole line is written and then flushed, so a reader on a pipe sees each answer at once
// rather than when the buffer fills.
void say(const std::string& text) {
    std::string line = "automation: " + text + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

// The newest alert on screen in the window, if any.
std::shared_ptr<kit::AlertPanel> visibleAlert(const std::shared_ptr<kit::Window>& window) {
    if (!window) return nullptr;
    const auto& views = window->subviews();
    // Walks the subviews from the last one backwards and passes over alert panels that exist but
    // are not visible.
    for (auto it = views.rbegin(); it != views.rend(); ++it)
        if (auto alert = std::dynamic_pointer_cast<kit::AlertPanel>(*it); alert && alert->isVisible()) return alert;
    return nullptr;
}

// Declared ahead because state embeds the picker snapshot, which is defined further down.
nlohmann::json pickerState();

nlohmann::json state() {
    nlohmann::json s;
    auto delegate = BNAppDelegate::shared();
    auto window = delegate ? delegate->window() : nullptr;
    auto root = window ? window->rootViewController() : nullptr;
    // Classifies the window's root as none, tabs, tutorial or other, checking the tab bar
    // controller before the pager.
    s["root"] = !root ? "none"
                : (delegate->tabBarController() && root == delegate->tabBarController())
                    ? "tabs"
                    : (root == delegate->viewController() ? "tutorial" : "other");
    // Here and in selectedTab, -1 marks a value that is absent.
    s["tutorialPage"] = delegate && delegate->viewController() ? delegate->viewController()->currentPage() : -1;
    s["selectedTab"] = delegate && delegate->tabBarController() ? delegate->tabBarController()->selectedIndex() : -1;
    s["tabs"] = nlohmann::json::array();
    s["titles"] = nlohmann::json::array();
    for (int i = 0; i < BNAppDelegate::kTabCount; ++i) {
        auto nav = delegate ? delegate->nav(i) : nullptr;
        auto page = nav ? std::dynamic_pointer_cast<RVQWebViewController>(nav->topViewController()) : nullptr;
        std::string address, title;
        // A tab whose page view was never loaded reports empty texts, so tabs and titles each hold
        // kTabCount entries in tab order.
        if (page && page->isViewLoaded() && page->webView()) {
            address = page->webView()->currentURL().value_or("");
            title = page->webView()->stringByEvaluatingJavaScriptFromString("document.title");
        }
        s["tabs"].push_back(address);
        s["titles"].push_back(title);
    }
    s["picker"] = pickerState();
    // The same flag that waitForTransitionsToEnd polls before a touch.
    s["transitioning"] = kit::Application::shared().isIgnoringInteractionEvents();
    s["alert"] = nullptr;
    auto keyWindow = kit::Application::shared().keyWindow();
    // Looks in the key window first and falls back to the delegate's window.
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
        // Converted to window coordinates, the same space that tap x y and tapMiddle send touches
        // in.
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
    // nav() turns an out-of-range selection such as -1 into null.
    return delegate->nav(delegate->tabBarController()->selectedIndex());
}

std::shared_ptr<RVQWebViewController> selectedPage() {
    auto nav = selectedNav();
    auto page = nav ? std::dynamic_pointer_cast<RVQWebViewController>(nav->topViewController()) : nullptr;
    // Only a page whose view is loaded and has a web view counts. Otherwise the result is null,
    // and the open and eval verbs report that.
    return page && page->isViewLoaded() && page->webView() ? page : nullptr;
}

nlohmann::json pages() {
    nlohmann::json list = nlohmann::json::array();
    if (auto nav = selectedNav())
        for (const auto& controller : nav->viewControllers()) {
            auto page = std::dynamic_pointer_cast<RVQWebViewController>(controller);
            // Every controller on the stack gets an entry, bottom first. Screens that are not site
            // pages, and unset values, stay null.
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
    // Calls back at once with the fixed path for every choice.
    void choosePhoto(std::function<void(std::optional<std::string>)> done) override { done(path_); }

private:
    std::string path_;
};

// The picker of the selected tab's top page, while one is open.
std::shared_ptr<kit::ImagePickerController> openPicker() {
    auto nav = selectedNav();
    auto page = nav ? std::dynamic_pointer_cast<RVQWebViewController>(nav->topViewController()) : nullptr;
    // Unlike selectedPage, this asks the top page for its picker whether or not the page's view is
    // loaded.
    return page ? page->picker_library() : nullptr;
}

nlohmann::json pickerState() {
    auto picker = openPicker();
    if (!picker) return nullptr;
    // screens counts the picker's own navigation stack. crop stays null until the picker has a
    // crop step.
    nlohmann::json p = {{"source", picker->sourceType() == kit::ImagePickerSourceType::Camera ? "camera" : "library"},
                        {"screens", picker->viewControllers().size()},
                        {"crop", nullptr}};
    if (auto crop = picker->cropScreen()) {
        kit::Rect r = crop->cropRect();
        p["crop"] = {r.x(), r.y(), r.width(), r.height()};
        // The size of the picture being cropped, next to the crop rectangle.
        p["picture"] = {crop->image()->size().width, crop->image()->size().height};
        // cropFrame is added only once the crop view has loaded, converted to window coordinates.
        if (crop->isViewLoaded()) {
            kit::Rect f = crop->view()->convertRectTo(crop->cropFrame(), nullptr);
            p["cropFrame"] = {f.x(), f.y(), f.width(), f.height()};
        }
    }
    return p;
}

nlohmann::json labelState(const std::shared_ptr<kit::Label>& label) {
    if (!label) return nullptr;
    // A label without text gives text null, which keeps it apart from an empty text.
    return {{"text", label->text() ? nlohmann::json(*label->text()) : nlohmann::json()}, {"hidden", label->isHidden()}};
}

// The selected tab's top controller: what kind of screen, its bar title, and the
// state of the member screens' parts.
nlohmann::json topScreen() {
    auto nav = selectedNav();
    auto top = nav ? nav->topViewController() : nullptr;
    auto delegate = BNAppDelegate::shared();
    auto window = delegate ? delegate->window() : nullptr;
    // True when the window has any presented controller, whichever tab is selected.
    bool presented = window && !window->presentedControllers().empty();
    nlohmann::json s = {{"kind", "none"}, {"title", nullptr}, {"presented", presented}};
    if (!top) return s;
    // The title is read only from a custom label used as the title view. Otherwise it stays null.
    if (auto label = std::dynamic_pointer_cast<kit::Label>(top->navigationItem()->titleView()); label && label->text())
        s["title"] = *label->text();
    // The casts are tried in the order page, account, settings, about, and the first match decides
    // the kind.
    if (auto page = std::dynamic_pointer_cast<RVQWebViewController>(top)) {
        s["kind"] = "page";
        auto text = [](const std::optional<std::string>& value) -> nlohmann::json {
            return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
        };
        s["share"] = {{"title", text(page->strShareTitle())},
                      {"text", text(page->strShareText())},
                      {"img", text(page->strShareImg())},
                      {"link", text(page->strShareLink())}};
    } else if (auto account = std::dynamic_pointer_cast<GHMyinfoViewController>(top)) {
        s["kind"] = "account";
        // The label fields are added only once the account view has loaded.
        if (account->isViewLoaded()) {
            s["nickname"] = labelState(account->mynicknameLbl());
            s["level"] = labelState(account->mylevelLbl());
            s["count"] = labelState(account->messagecountLbl());
            s["prompt"] = labelState(account->loninLbl());
            // quitHidden is false both when the button is shown and when there is none.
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
    // Depth-first in subview order. A control matches by its button title or by a label directly
    // inside it, and every subview is also searched below, so the first match found wins.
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

// A tap at the middle of a view, through the window like a finger; false when
// the view is not on that window.
bool tapMiddle(const std::shared_ptr<kit::Window>& window, const std::shared_ptr<kit::View>& view) {
    if (!window || !view) return false;
    window->layoutIfNeeded();  // a bar item set just now is placed on the next pass
    // A view in another window, or in none, gives false and sends no touch.
    if (view->window() != window.get()) return false;
    kit::Rect frame = view->convertRectTo(view->bounds(), nullptr);
    // For example, a frame at (10, 20) sized 100 by 40 is tapped at (60, 40).
    window->sendTouch({frame.midX(), frame.midY()});
    return true;
}

nlohmann::json windowRect(const std::shared_ptr<kit::View>& view) {
    // Null when the view is missing or is not on any window.
    if (!view || !view->window()) return nullptr;
    kit::Rect r = view->convertRectTo(view->bounds(), nullptr);
    return {r.x(), r.y(), r.width(), r.height()};
}

// The top page's bar items and the unread-count bubble, in window coordinates.
nlohmann::json chrome() {
    // presented counts the window's presented controllers. right gets one entry per right bar
    // item, null where an item has no view on a window.
    nlohmann::json c = {{"bubble", nullptr}, {"left", nullptr}, {"right", nlohmann::json::array()}, {"presented", 0}};
    auto delegate = BNAppDelegate::shared();
    if (auto window = delegate ? delegate->window() : nullptr) c["presented"] = window->presentedControllers().size();
    // The unread-count bubble is a global. Its frame is null while it is off any window.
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

// The selected page's pull-to-refresh: its scroll view, our header or the
// system control.
nlohmann::json refreshState() {
    auto page = selectedPage();
    // Null when there is no loaded page or it has no current scroll view.
    if (!page || !page->currentScrollView()) return nullptr;
    auto scroll = page->currentScrollView();
    nlohmann::json s = {{"offset", scroll->contentOffset().y},
                        {"dragging", scroll->isDragging()},
                        {"header", nullptr},
                        {"control", nullptr}};
    // The custom header is found by tag inside the web view. The header and the control are each
    // reported separately, and either may be null.
    if (auto header = std::dynamic_pointer_cast<PullToRefreshView>(
            page->webView()->viewWithTag(RVQWebViewController::kPullToRefreshTag)))
        s["header"] = {{"state", header->state()}, {"status", header->statusLabel()->text().value_or("")}};
    if (auto control = page->refreshControl())
        s["control"] = {{"refreshing", control->isRefreshing()}, {"title", control->title().value_or("")}};
    return s;
}

// The share panel on screen: its title, its cancel text and each target's caption
// with the icon's frame in window coordinates; null when none is up.
nlohmann::json sharePanel() {
    auto panel = GHShare::sharedHandler()->currentPanel();
    // Laid out first, so that the icon frames below are current.
    if (!panel || !panel->isVisible()) return nullptr;
    if (auto window = panel->window()) window->layoutIfNeeded();
    nlohmann::json items = nlohmann::json::array();
    // Captions are read at the same index as itemButtons, so the two lists must have the same
    // length.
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

std::string dump(const nlohmann::json& value) {
    // Compact single-line output. Text that is not valid UTF-8 is replaced instead of throwing, so
    // a page title with bad bytes still gives an answer.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// One command line: its arguments after the verb, and the window it acts on.
struct Command {
    std::istringstream arguments;
    std::shared_ptr<kit::Window> window;

    // The rest of the line, as one text.
    std::string rest() {
        std::string text;
        std::getline(arguments >> std::ws, text);
        return text;
    }
};

using Verb = std::function<std::string(Command&)>;

// A tap on 使用 (`use`) or 取消 of the open picker's crop step.
Verb tapCropButton(bool use) {
    // Answers no crop without a picker or a crop step, and error when the button is not on the
    // command's window.
    return [use](Command& c) -> std::string {
        auto picker = openPicker();
        auto crop = picker ? picker->cropScreen() : nullptr;
        if (!crop) return "no crop";
        return tapMiddle(c.window, use ? crop->useButton() : crop->cancelButton()) ? "ok" : "error";
    };
}

// The verbs, as tests/support/harness.h lists them. Answers that carry values are
// JSON texts, so that any result fits on one line.
const std::map<std::string, Verb>& verbs() {
    // Built once on first use. Every answer is one line: ok, a short error text, or JSON.
    static const std::map<std::string, Verb> table = {
        {"ping", [](Command&) { return std::string("pong"); }},
        {"state", [](Command&) { return dump(state()); }},
        {"tap",
         [](Command& c) -> std::string {
             float x = 0, y = 0;
             // Window coordinates. A missing or unreadable number, or no window, gives error.
             if (!(c.arguments >> x >> y) || !c.window) return "error";
             c.window->sendTouch({x, y});
             return "ok";
         }},
        {"select-tab",
         [](Command& c) -> std::string {
             auto delegate = BNAppDelegate::shared();
             int index = -1;
             if (!(c.arguments >> index) || !delegate || !delegate->tabBarController()) return "error";
             delegate->tabBarController()->setSelectedIndex(index);
             return "ok";
         }},
        {"alert-tap",
         [](Command& c) -> std::string {
             int index = -1;
             auto alert = visibleAlert(c.window);
             if (!(c.arguments >> index) || !alert) return "no alert";
             // Button indices run from 0 to numberOfButtons - 1. With two buttons, for example, 1
             // is taken and 2 gives error.
             if (index < 0 || index >= alert->numberOfButtons()) return "error";
             kit::Rect frame = alert->buttonFrameInWindow(index);
             c.window->sendTouch({frame.midX(), frame.midY()});
             return "ok";
         }},
        {"open",
         [](Command& c) -> std::string {
             auto page = selectedPage();
             if (!page) return "error";
             // The whole rest of the line becomes the page's address, and the page is then
             // reloaded.
             page->setUrl(c.rest());
             page->refreshPage();
             return "ok";
         }},
        {"eval",
         [](Command& c) -> std::string {
             auto page = selectedPage();
             // The script's result comes back as a JSON string. With no loaded page the answer is
             // null.
             return page ? dump(page->webView()->stringByEvaluatingJavaScriptFromString(c.rest())) : "null";
         }},
        {"clipboard",
         [](Command&) {
             auto text = kit::Pasteboard::generalPasteboard().string();
             return text ? dump(*text) : "null";
         }},
        {"pages", [](Command&) { return dump(pages()); }},
        {"picker-file",
         [](Command& c) -> std::string {
             // The path is the rest of the line, spaces included. From then on every picker choice
             // returns this file.
             std::string path = c.rest();
             if (path.empty()) return "error";
             kit::ImagePickerController::setImageSource(std::make_shared<FileImageSource>(path));
             return "ok";
         }},
        {"picker-cancel",
         [](Command& c) -> std::string {
             auto picker = openPicker();
             auto screen = picker ? picker->topViewController() : nullptr;
             // The picker's cancel is the right bar item of its top screen.
             auto item = screen ? screen->navigationItem()->rightBarButtonItem() : nullptr;
             if (!item) return "no picker";
             return tapMiddle(c.window, item->view()) ? "ok" : "error";
         }},
        {"crop-use", tapCropButton(true)},
        {"crop-cancel", tapCropButton(false)},
        {"screen", [](Command&) { return dump(topScreen()); }},
        {"tap-text",
         [](Command& c) -> std::string {
             auto nav = selectedNav();
             auto top = nav ? nav->topViewController() : nullptr;
             // not found covers both a missing screen and a text that no control shows.
             if (!top || !top->isViewLoaded()) return "not found";
             return tapMiddle(c.window, controlShowing(top->view(), c.rest())) ? "ok" : "not found";
         }},
        {"tap-bar",
         [](Command& c) -> std::string {
             auto nav = selectedNav();
             auto top = nav ? nav->topViewController() : nullptr;
             if (!top) return "not found";
             std::string side;
             size_t index = 0;
             // tap-bar right 1, for example, taps the second right item. left ignores the index,
             // and a missing index reads as 0.
             c.arguments >> side >> index;
             const auto& right = top->navigationItem()->rightBarButtonItems();
             auto item = side == "left" ? top->navigationItem()->leftBarButtonItem()
                                        : (index < right.size() ? right[index] : nullptr);
             return tapMiddle(c.window, item ? item->view() : nullptr) ? "ok" : "not found";
         }},
        {"chrome", [](Command&) { return dump(chrome()); }},
        {"refresh", [](Command&) { return dump(refreshState()); }},
        {"share-panel", [](Command&) { return dump(sharePanel()); }},
    };
    return table;
}

}  // namespace

// Only the variable's presence is checked, so any value turns automation on.
bool requested() { return std::getenv("KELVA_TEST_AUTOMATION") != nullptr; }

std::string perform(const std::string& line) {
    // Acts on the key window when there is one, else on the delegate's window. The arguments
    // stream continues right after the verb.
    Command command{std::istringstream(line), kit::Application::shared().keyWindow()};
    if (auto delegate = BNAppDelegate::shared(); !command.window && delegate) command.window = delegate->window();
    std::string verb;
    command.arguments >> verb;
    auto found = verbs().find(verb);
    // An empty line or an unknown verb answers unknown command.
    return found == verbs().end() ? "unknown command" : found->second(command);
}

// The commands that touch the window as a finger does.
bool touchesTheWindow(const std::string& command) {
    // The verb is everything before the first space, or the whole line when there is no space.
    std::string verb = command.substr(0, command.find(' '));
    for (const char* touching : {"tap", "alert-tap", "picker-cancel", "crop-use", "crop-cancel", "tap-text", "tap-bar"})
        if (verb == touching) return true;
    return false;
}

// A tester's finger waits for a screen to stop moving: a touch during a push or
// pop is not taken. Polled from the reader thread, so the answers keep their order.
void waitForTransitionsToEnd() {
    for (int tries = 0; tries < 500; ++tries) {  // 10 s at most, then the touch goes anyway
        bool moving = false;
        // sync blocks the reader thread until the main queue has read the flag, and the sleep
        // below also happens only on the reader thread.
        kit::MainQueue::sync([&] { moving = kit::Application::shared().isIgnoringInteractionEvents(); });
        if (!moving) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void start() {
    // Opened addresses are printed instead of leaving the client, and are reported as opened.
    kit::Application::shared().setURLOpener([](const std::string& url) {
        say("opened " + url);
        return true;
    });
    // Every finished load, as it happens: waiting for one needs no polling.
    static int observer;
    kit::NotificationCenter::defaultCenter().addObserver(
        &observer, kit::kWebViewDidFinishLoadNotification,
        [](const kit::Notification& note) { say("loaded " + note.userInfo.at("url")); });
    // The thread is detached and runs until standard input closes. Lines are queued to the main
    // queue in the order they are read, so answers come out in input order.
    std::thread([] {
        for (std::string line; std::getline(std::cin, line);) {
            if (touchesTheWindow(line)) waitForTransitionsToEnd();
            // The line is captured by value, because the loop variable is overwritten before the
            // block runs.
            kit::MainQueue::async([line] { say(perform(line)); });
        }
    }).detach();
}

}  // namespace TestAutomation
