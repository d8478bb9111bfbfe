/*
 * Holds the table of every configuration key the client reads, with the kind of value each must
 * have, and judges a JSON value against its rule. ruleFor and isSectionOfRules search that table.
 * problemWith answers nothing for a good value, or else a phrase naming what was expected. The
 * host and address kinds rest on GLib's URI parser, with extra checks around it.
 */
#include "kit/foundation/config_keys.h"

#include <glib.h>

#include <cmath>
#include "kit/foundation/glib_owner.h"

namespace kit::Config {
namespace {

using nlohmann::json;
using UriOwner = GOwned<GUri, g_uri_unref>;

bool isHost(const std::string& text) {
    // GLib's lenient parse would take spaces and control characters in a name.
    for (unsigned char c : text)
        if (c <= 0x20 || c >= 0x7F) return false;
    // As the client uses it: after "http://", before the path.
    UriOwner uri(g_uri_parse(("http://" + text + "/").c_str(), G_URI_FLAGS_NONE, nullptr));
    const char* host = uri ? g_uri_get_host(uri.get()) : nullptr;
    return host && *host && !g_uri_get_userinfo(uri.get()) && std::string(g_uri_get_path(uri.get())) == "/";
}

// With web false, any text GLib parses as an absolute URI passes. With web true, the scheme must
// be http or https and the host non-empty, so "mailto:a@b" passes only as an Address.
bool isAddress(const std::string& text, bool web) {
    UriOwner uri(g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr));
    if (!uri) return false;
    if (!web) return true;
    std::string scheme = g_uri_get_scheme(uri.get());
    const char* host = g_uri_get_host(uri.get());
    return (scheme == "http" || scheme == "https") && host && *host;
}

// Both bounds are inclusive. With whole set, 2.5 fails the floor test while 2.0 passes, and NaN or
// infinity never pass.
bool isNumberIn(const json& value, double low, double high, bool whole) {
    if (!value.is_number()) return false;
    double number = value.get<double>();
    return std::isfinite(number) && number >= low && number <= high && (!whole || number == std::floor(number));
}

}  // namespace

const std::vector<KeyRule>& keyRules() {
    using enum ValueKind;
    // Built once, on the first call. A third field of false marks an optional key, and only such a
    // key may be null.
    static const std::vector<KeyRule> rules = {
        {"hosts.mobile", Host},          {"hosts.www", Host},
        {"hosts.update", Host},          {"hosts.login", Host},
        {"hosts.probe", Host},           {"hosts.oauthRedirect", Host},
        {"qq.appId", Text},              {"qq.apiBase", WebAddress},
        {"qq.redirectUri", Address},     {"qq.shareEndpoint", WebAddress, false},
        {"wechat.appId", Text},          {"wechat.endpoint", WebAddress, false},
        {"sharing.appKey", Text},        {"sharing.endpoint", WebAddress},
        {"sinaWeibo.appKey", Text},      {"sinaWeibo.appSecret", Text},
        {"tencentWeibo.appKey", Text},   {"tencentWeibo.appSecret", Text},
        {"push.appKey", Text},           {"push.channel", Text},
        {"push.production", Flag},       {"push.endpoint", WebAddress},
        {"stats.appKey", Text},          {"stats.endpoint", WebAddress},
        {"device.idiom", Idiom, false},  {"device.width", ScreenLength},
        {"device.height", ScreenLength}, {"device.scale", ScaleText, false},
        {"device.systemVersion", Text},  {"device.hasRefreshControl", Flag},
        {"timing.tutorialPageSeconds", Seconds},
        {"timing.updateCheckDelaySeconds", Seconds},
        {"timing.loginWaitSeconds", Seconds},
        {"bundle.CFBundleVersion", Text},
    };
    return rules;
}

// Linear search. The pointer points into the static table, so it stays valid for the rest of the
// run.
const KeyRule* ruleFor(const std::string& key) {
    for (const auto& rule : keyRules())
        if (rule.key == key) return &rule;
    return nullptr;
}

// The prefix must end at a dot: "hosts" matches "hosts.mobile", but "host" does not, as the next
// character there is "s".
bool isSectionOfRules(const std::string& key) {
    for (const auto& rule : keyRules())
        if (rule.key.size() > key.size() && rule.key.compare(0, key.size(), key) == 0 && rule.key[key.size()] == '.')
            return true;
    return false;
}

std::optional<std::string> problemWith(const KeyRule& rule, const json& value) {
    // An optional key may be given as null: it is then absent.
    if (!rule.required && value.is_null()) return std::nullopt;
    // A non-string reads as empty text, so the Idiom case refuses it without a type test of its
    // own.
    const std::string text = value.is_string() ? value.get<std::string>() : "";
    switch (rule.kind) {
    case ValueKind::Text:
        if (value.is_string()) return std::nullopt;
        return "a string";
    case ValueKind::Host:
        if (value.is_string() && isHost(text)) return std::nullopt;
        return "a host name or address with an optional port, such as \"m.example.com\" or \"127.0.0.1:8080\"";
    case ValueKind::Address:
        if (value.is_string() && isAddress(text, false)) return std::nullopt;
        return "an absolute address";
    case ValueKind::WebAddress:
        if (value.is_string() && isAddress(text, true)) return std::nullopt;
        return "an http or https address";
    case ValueKind::Flag:
        if (value.is_boolean()) return std::nullopt;
        return "true or false";
    case ValueKind::ScreenLength:
        if (isNumberIn(value, 1, 10000, true)) return std::nullopt;
        return "a whole number from 1 to 10000";
    case ValueKind::Seconds:
        if (isNumberIn(value, 0, 86400, false)) return std::nullopt;
        return "a number of seconds from 0 to 86400";
    case ValueKind::Idiom:
        if (text == "phone" || text == "pad") return std::nullopt;
        return "\"phone\" or \"pad\"";
    case ValueKind::ScaleText: {
        char* end = nullptr;
        // end stays null for a non-string. "2.5" parses to its end and passes, and "2x" leaves end
        // on the "x". "" leaves end on its terminator but fails the empty test.
        double scale = value.is_string() ? g_ascii_strtod(text.c_str(), &end) : 0;
        if (end && *end == '\0' && !text.empty() && scale >= 1 && scale <= 4) return std::nullopt;
        return "a number from 1 to 4 as text, such as \"2\"";
    }
    }
    return std::nullopt;
}

}  // namespace kit::Config
