/*
 * Runs one update check: fetch the description XML from the configured host, read its seven values
 * over the defaults, compare the version with the client's bundle version, and show an alert while
 * gHasNewVersion is set. The flag is shared between checks on any thread through an atomic
 * reference, so a newer version found once keeps later checks prompting. The alert's first button
 * opens the description's address only when it is a web address; its optional second button just
 * logs.
 */
#include "app/update_check.h"

#include <atomic>

#include "member/session_values.h"
#include "kit/foundation/config.h"
#include "kit/foundation/log.h"
#include "kit/foundation/queue.h"
#include "kit/foundation/text.h"
#include "kit/net/url.h"
#include "kit/services/xml_reader.h"
#include "kit/ui/alert_handlers.h"
#include "kit/ui/application.h"
#include "net/HttpHelper.h"

namespace {

// Checks may run on the main thread and a background queue at once.
std::atomic_ref<bool> hasNewVersion() { return std::atomic_ref<bool>(gHasNewVersion); }

// Only web addresses go to the system's handler: the description comes from the
// network and must not make the desktop open local files or other programs.
bool isWebAddress(const std::string& url) {
    for (unsigned char c : url) {
        if (c <= ' ' || c == 0x7F) return false;
    }
    auto parsed = kit::URL::parse(url);
    // An address that fails to parse counts as not web.
    return parsed && parsed->isWeb();
}

void openUpdateAddress(const std::string& url) {
    if (!isWebAddress(url)) return;
    kit::Application::shared().openURL(kit::URL::escaped(url));
}

}  // namespace

// The host is read from configuration on every call, so a change takes effect on the next check.
std::string UpdateCheck::descriptionURL() {
    return "http://" + kit::Config::string("hosts.update") + "/iphone/versioninfo.xml";
}

UpdateDescription UpdateCheck::readDescription(const std::optional<std::string>& body) {
    UpdateDescription d;
    // Each early return hands back all defaults: no body, a body that does not parse, or a root
    // without a direct update child.
    if (!body) return d;
    auto doc = kit::XMLDocument::parse(*body);
    if (!doc) return d;
    auto update = doc->root().child("update");
    if (!update) return d;
    // Texts from the network are made valid UTF-8 before anything shows them.
    auto value = [&](const char* name, std::string& item) {
        // A missing element keeps the default; a present one without the attribute gives an empty
        // string.
        if (auto e = update.child(name)) item = kit::validUtf8(e.attribute("value"));
    };
    auto text = [&](const char* name, std::string& item) {
        if (auto e = update.child(name)) item = kit::validUtf8(e.text());
    };
    value("version", d.version);
    value("minversion", d.minversion);
    value("url", d.url);
    text("title", d.title);
    text("text", d.text);
    value("button1", d.button1);
    value("button2", d.button2);
    return d;
}

// std::string comparison, byte by byte, with no numeric reading of the parts.
bool UpdateCheck::isNewer(const std::string& version, const std::string& current) { return version > current; }

std::string UpdateCheck::messageFromText(const std::string& text) {
    static const std::string separator = "&amp;";
    std::string message;
    std::size_t start = 0;
    // Each separator closes the piece before it and the search resumes after it, so "a&amp;&amp;b"
    // yields "a", "" and then "b".
    for (auto at = text.find(separator); at != std::string::npos; at = text.find(separator, start)) {
        message += text.substr(start, at - start) + "\n";
        start = at + separator.size();
    }
    // The rest after the last separator is always appended with its break, so empty text gives
    // "\n".
    return message + text.substr(start) + "\n";
}

std::optional<UpdatePrompt> UpdateCheck::evaluate(const UpdateDescription& d, const std::string& current) {
    bool forced = false;
    if (isNewer(d.version, current)) {
        hasNewVersion().store(true);
        // Forcing is only decided for a newer version, compared as strings; an empty minversion is
        // below every non-empty current version.
        forced = current <= d.minversion;
    }
    // Reads the shared flag, so one set by an earlier or concurrent check prompts even when this
    // description is not newer.
    if (!hasNewVersion().load()) return std::nullopt;
    UpdatePrompt prompt{d.title, messageFromText(d.text), d.url, d.button1, d.button2};
    // A forced update shows only the button that opens the address.
    if (forced) prompt.button2.reset();
    return prompt;
}

std::shared_ptr<kit::HandlerAlertView> UpdateCheck::showPrompt(const UpdatePrompt& prompt) {
    // Set as defaults before the alert is built so that it picks them up.
    kit::HandlerAlertView::setDefaultShadowRadius(20);
    kit::HandlerAlertView::setDefaultViewBackgroundColor(kit::Color::white(1));
    auto alert = std::make_shared<kit::HandlerAlertView>(prompt.title, prompt.message);
    alert->addButton(prompt.button1, kit::AlertButtonType::Default,
                     [url = prompt.url](kit::HandlerAlertView&) { openUpdateAddress(url); });
    if (prompt.button2) {
        alert->addButton(*prompt.button2, kit::AlertButtonType::Cancel,
                         [](kit::HandlerAlertView&) { kit::log("next Clicked"); });
    }
    alert->setTitleColor(kit::Color::rgb(0, 0, 0));
    alert->setTitleFont(kit::Font::systemFont(18));
    alert->setMessageColor(kit::Color::rgb(96 / 255.0f, 96 / 255.0f, 96 / 255.0f));
    alert->setMessageFont(kit::Font::systemFont(12));
    alert->setButtonFont(kit::Font::systemFont(14));
    alert->setCornerRadius(10);
    alert->setTransitionStyle(kit::AlertTransitionStyle::Bounce);
    alert->show();
    return alert;
}

void UpdateCheck::CheckUpdate() {
    // readDescription turns a missing or unreadable body into the defaults, so a failed fetch
    // still goes through evaluate.
    auto body = HttpHelper::sendGetRequestToURL(descriptionURL(), {});
    const auto current = kit::Config::string("bundle.CFBundleVersion");
    auto prompt = evaluate(readDescription(body), current);
    if (!prompt) return;
    // The flag was already stored on the calling thread; only the alert needs the main thread, so
    // other threads post a copy of the prompt to the main queue.
    if (kit::MainQueue::isMainThread()) {
        showPrompt(*prompt);
    } else {
        kit::MainQueue::async([prompt = *prompt] { showPrompt(prompt); });
    }
}
