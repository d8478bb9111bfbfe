#pragma once
// What the configuration holds: every key the client reads, with the kind of
// value it must have (internal to kit/foundation/config.cpp).
#include <optional>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>

namespace kit::Config {

enum class ValueKind {
    Text,          // a string
    Host,          // "host[:port]"
    Address,       // an absolute address (an http(s) one for kind WebAddress)
    WebAddress,
    Flag,          // true or false
    ScreenLength,  // a whole number of points, 1 to 10000
    Seconds,       // a number of seconds, 0 to a day
    Idiom,         // "phone" or "pad"
    ScaleText,     // pixels per point as text, "1" to "4"
};

struct KeyRule {
    std::string key;
    ValueKind kind;
    bool required = true;
};

const std::vector<KeyRule>& keyRules();
const KeyRule* ruleFor(const std::string& key);
// Whether `key` is a section ("hosts") that holds ruled keys.
bool isSectionOfRules(const std::string& key);
// What is wrong with the value for its rule, absent when nothing is.
std::optional<std::string> problemWith(const KeyRule& rule, const nlohmann::json& value);

}  // namespace kit::Config
