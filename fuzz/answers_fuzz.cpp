// The services' answers: every JSON answer (QQ profile, sharing, WeChat, the
// site's login and message answers) is read with JSONValue; QQ's open id comes
// in a JSONP callback; numbers in text answers are read as leading integers.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstddef>
#include <cstdint>
#include <string>
#include "fuzz/fuzz_check.h"
#include "kit/foundation/text.h"
#include "kit/services/json.h"
#include "kit/services/qq_login.h"

namespace {

// Every value answers only the questions of its own type, and containers
// answer for each of their members and elements.
void walk(const kit::JSONValue& value, int depth) {
    using Type = kit::JSONValue::Type;
    Type type = value.type();
    FUZZ_CHECK(value.string().has_value() == (type == Type::String));
    FUZZ_CHECK(value.number().has_value() == (type == Type::Number));
    FUZZ_CHECK(value.boolean().has_value() == (type == Type::Boolean));
    if (auto integer = value.integer()) {
        FUZZ_CHECK(type == Type::Number);
        FUZZ_CHECK(std::fabs(static_cast<double>(*integer) - *value.number()) <= std::fabs(*value.number()) * 1e-15);
    }
    if (auto text = value.string()) FUZZ_CHECK(kit::isValidUtf8(*text));
    if (depth == 0) return;
    if (type == Type::Object) {
        auto keys = value.keys();
        FUZZ_CHECK(keys.size() == value.size());
        for (const auto& key : keys) {
            auto member = value.member(key);
            FUZZ_CHECK(member.has_value());
            walk(*member, depth - 1);
        }
    } else if (type == Type::Array) {
        for (std::size_t i = 0; i < value.size(); ++i) {
            auto element = value.element(i);
            FUZZ_CHECK(element.has_value());
            walk(*element, depth - 1);
        }
        FUZZ_CHECK(!value.element(value.size()));
    } else {
        FUZZ_CHECK(value.size() == 0 && value.keys().empty());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);

    if (auto value = kit::JSONValue::parse(text)) {
        walk(*value, 8);
        // The compact text reads back as the same document.
        std::string dumped = value->dump();
        auto again = kit::JSONValue::parse(dumped);
        FUZZ_CHECK(again && again->dump() == dumped);
        FUZZ_CHECK(kit::JSONValue::parseObject(text).has_value() == value->isObject());
    } else {
        FUZZ_CHECK(!kit::JSONValue::parseObject(text));
    }

    if (auto openId = kit::qqOpenIdFromCallback(text)) {
        FUZZ_CHECK(!openId->empty() && kit::isValidUtf8(*openId));
        FUZZ_CHECK(text.find('{') != std::string::npos);
    }

    // The site may escape its whole login answer; what decodes is UTF-8 text.
    if (auto decoded = kit::percentUnescape(text)) {
        FUZZ_CHECK(kit::isValidUtf8(*decoded));
        if (kit::JSONValue::parseObject(*decoded)) FUZZ_CHECK(decoded->find('{') != std::string::npos);
    }

    // A leading integer reads as the C library reads one, clamped to 32 bits.
    long long expected = std::strtoll(text.c_str(), nullptr, 10);
    expected = std::clamp<long long>(expected, INT32_MIN, INT32_MAX);
    FUZZ_CHECK(kit::leadingInteger(text) == expected);
    return 0;
}
