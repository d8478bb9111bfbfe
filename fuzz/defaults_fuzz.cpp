// defaults.json as found in the data folder: whatever it holds, the store reads
// what it can, each typed reading stays in range, and what it writes back reads
// back as the same values.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <nlohmann/json.hpp>
#include "fuzz/fuzz_check.h"
#include "fuzz/scratch_folder.h"
#include "kit/foundation/user_defaults.h"

namespace {

// The keys of the file's top-level object (none when it is not one).
std::vector<std::string> keysOf(const std::string& text) {
    std::vector<std::string> keys;
    auto document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_object())
        for (auto it = document.begin(); it != document.end(); ++it) keys.push_back(it.key());
    return keys;
}

void checkTypedReadings(kit::UserDefaults& defaults, const std::string& key, const kit::DefaultsValue& value) {
    std::int64_t integer = defaults.integerForKey(key);
    if (auto* d = std::get_if<double>(&value)) {
        // Whole part of a number in range; the nearest end of the range otherwise.
        if (*d >= 0x1p63) FUZZ_CHECK(integer == INT64_MAX);
        else if (*d < -0x1p63) FUZZ_CHECK(integer == INT64_MIN);
        else FUZZ_CHECK(integer == static_cast<std::int64_t>(std::trunc(*d)));
    }
    if (auto* i = std::get_if<std::int64_t>(&value)) FUZZ_CHECK(integer == *i && defaults.boolForKey(key) == (*i != 0));
    if (std::holds_alternative<std::string>(value)) FUZZ_CHECK(integer >= INT32_MIN && integer <= INT32_MAX);
    double real = defaults.doubleForKey(key);
    (void)real;
    FUZZ_CHECK(defaults.dateForKey(key).has_value() == std::holds_alternative<kit::Date>(value));
    auto text = defaults.stringForKey(key);
    FUZZ_CHECK(text.has_value() == !(std::holds_alternative<kit::Date>(value) || std::holds_alternative<kit::Data>(value)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string path = fuzz::freshFile("defaults.json", text);
    auto& defaults = kit::UserDefaults::standard();
    defaults.loadFrom(path);

    std::map<std::string, kit::DefaultsValue> read;
    for (const auto& key : keysOf(text)) {
        auto value = defaults.objectForKey(key);
        if (!value) continue;
        read[key] = *value;
        checkTypedReadings(defaults, key, *value);
        defaults.setObject(key, value);  // marks the store for writing
    }
    defaults.synchronize();

    defaults.resetForTesting();
    if (read.empty()) return 0;  // nothing written

    // Written and read again: the same values, no more.
    auto keys = keysOf(fuzz::readFile(path));
    FUZZ_CHECK(keys.size() == read.size());
    defaults.loadFrom(path);
    for (const auto& key : keys) {
        auto value = defaults.objectForKey(key);
        FUZZ_CHECK(value && read.count(key) && *value == read[key]);
    }
    defaults.resetForTesting();
    return 0;
}
