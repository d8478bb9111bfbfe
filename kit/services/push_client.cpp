/*
 * Keeps the push client's process-wide configuration in one static State, which setupWithOption
 * fills from Config. The body builders produce form-encoded text: the shared appkey, channel and
 * production fields, then an action and its data. post sends that text to the configured endpoint
 * on a worker and only logs the outcome. Until setupWithOption has run, post drops every body with
 * a log line; resetForTesting returns the state to that not-set-up form.
 */
#include "kit/services/push_client.h"

#include <nlohmann/json.hpp>
#include "kit/foundation/config.h"
#include "kit/foundation/log.h"
#include "kit/foundation/text.h"
#include "kit/net/url_loader.h"

namespace kit {

PushConfiguration PushConfiguration::fromConfig() {
    PushConfiguration c;
    c.appKey = Config::string("push.appKey");
    c.channel = Config::string("push.channel");
    c.production = Config::boolean("push.production");
    c.endpoint = Config::string("push.endpoint");
    return c;
}

namespace PushClient {
namespace {

struct State {
    bool setUp = false;
    PushConfiguration configuration;
};

State& state() {
    static State s;
    return s;
}

// Only the value is percent-escaped. Every name passed in this file is a literal.
std::string field(const std::string& name, const std::string& value) { return name + "=" + percentEscape(value); }

std::string commonFields() {
    const auto& c = state().configuration;
    // production is sent as "1" or "0".
    return field("appkey", c.appKey) + "&" + field("channel", c.channel) + "&" +
           field("production", c.production ? "1" : "0");
}

void post(const std::string& body) {
    if (!state().setUp) {
        log("push: not set up, nothing sent");
        return;
    }
    URLRequest request;
    request.url = state().configuration.endpoint;
    request.method = "POST";
    request.body = body;
    request.timeoutSeconds = 30;
    request.setValue("application/x-www-form-urlencoded", "Content-Type");
    // The completion runs later on the main queue. It gets no way to retry or to report back to
    // the caller.
    URLLoader::sendAsynchronous(request, [](const URLResult& result) {
        if (result.error) log("push: post failed: %@", result.error->message);
        else if (result.response) log("push: status=%@", std::to_string(result.response->statusCode));
    });
}

}  // namespace

void registerForRemoteNotificationTypes(unsigned types) {
    Application::shared().registerForRemoteNotificationTypes(types);
}

void setupWithOption(const LaunchOptions& options) {
    state().configuration = PushConfiguration::fromConfig();
    // setUp is set before a launch notification is handled, so post's check does not drop that
    // notification's body.
    state().setUp = true;
    // A launch started by tapping a notification carries it in the options.
    if (!options.empty()) handleRemoteNotification(options);
}

bool isSetUp() { return state().setUp; }

const PushConfiguration& configuration() { return state().configuration; }

std::string tokenBody(const std::vector<std::uint8_t>& token) {
    // Each byte becomes two lowercase hex digits, high nibble first. For example, byte 0x3A gives
    // "3a", so a 32-byte token gives 64 characters.
    static const char* hex = "0123456789abcdef";
    std::string text;
    for (auto byte : token) {
        text += hex[byte >> 4];
        text += hex[byte & 0xF];
    }
    return commonFields() + "&" + field("action", "register") + "&" + field("token", text);
}

std::string notificationBody(const NotificationPayload& payload) {
    nlohmann::json object = nlohmann::json::object();
    // The payload entries become one JSON object, written compactly with invalid UTF-8 replaced so
    // that dump cannot throw. The resulting text is then percent-escaped as the payload field.
    for (const auto& [k, v] : payload) object[k] = v;
    return commonFields() + "&" + field("action", "received") + "&" +
           field("payload", object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void registerDeviceToken(const std::vector<std::uint8_t>& token) { post(tokenBody(token)); }

void handleRemoteNotification(const NotificationPayload& payload) { post(notificationBody(payload)); }

void resetForTesting() { state() = State{}; }

}  // namespace PushClient
}  // namespace kit
