// A user's configuration file, read between the built-in configuration and a
// command-line file (which only sets bundle.CFBundleVersion). Whatever it holds,
// reading it never ends the process: it is taken or refused with a fault that
// names it (the other two files are whole) and, for malformed JSON, a place in it.
// A taken file's every value is read back as the client reads it, and every key
// of it that no warning names is one the client reads, with the value given.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>
#include "fuzz/fuzz_check.h"
#include "fuzz/scratch_folder.h"
#include "kit/foundation/config.h"
#include "kit/foundation/config_keys.h"

namespace {

using nlohmann::json;
namespace Config = kit::Config;

bool isTextKind(Config::ValueKind kind) {
    using enum Config::ValueKind;
    return kind == Text || kind == Host || kind == Address || kind == WebAddress || kind == Idiom || kind == ScaleText;
}

// The value the client reads for a ruled key equals `given`.
bool readsAs(const Config::KeyRule& rule, const json& given) {
    if (isTextKind(rule.kind)) {
        if (given.is_null()) return !rule.required && !Config::optionalString(rule.key);
        return given.is_string() && Config::string(rule.key) == given.get<std::string>();
    }
    if (rule.kind == Config::ValueKind::Flag) return given.is_boolean() && Config::boolean(rule.key) == given.get<bool>();
    return given.is_number() && Config::number(rule.key) == given.get<double>();
}

// Each value (not a section) of the user's file: known unless a warning names it or
// a section holding it, and then read by the client as given.
void checkKeysOf(const json& section, const std::string& prefix, const std::vector<std::string>& unknown) {
    for (auto it = section.begin(); it != section.end(); ++it) {
        std::string key = prefix.empty() ? it.key() : prefix + "." + it.key();
        if (std::find(unknown.begin(), unknown.end(), key) != unknown.end()) continue;
        if (key == "bundle" || key.starts_with("bundle.")) continue;  // the command line's
        if (it->is_object() && Config::isSectionOfRules(key)) {
            checkKeysOf(*it, key, unknown);
            continue;
        }
        const auto* rule = Config::ruleFor(key);
        FUZZ_CHECK(rule && readsAs(*rule, *it));
    }
}

void checkPlace(const std::string& problem, const std::string& text) {
    int line = 0, column = 0;
    if (std::sscanf(problem.c_str(), "malformed JSON at line %d, column %d", &line, &column) != 2) return;
    FUZZ_CHECK(line >= 1 && line <= 1 + std::count(text.begin(), text.end(), '\n'));
    FUZZ_CHECK(column >= 1 && static_cast<std::size_t>(column) <= text.size() + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string builtIn = KELVA_SOURCE_DIR "/resources/config.json";
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string user = fuzz::freshFile("user.json", text);
    std::string commandLine = (fuzz::scratchFolder() / "command-line.json").string();
    std::ofstream(commandLine) << R"({"bundle": {"CFBundleVersion": "2.0"}})";

    auto fault = Config::tryLoad({builtIn, user, commandLine});
    if (!fault) fault = Config::firstFault();
    if (fault) {
        FUZZ_CHECK(fault->file == user);
        checkPlace(fault->problem, text);
        return 0;
    }
    auto document = json::parse(text);
    auto unknown = Config::unknownKeys();
    checkKeysOf(document, "", unknown);
    // Every ruled value is there as its kind asks (firstFault found none).
    for (const auto& rule : Config::keyRules()) {
        if (isTextKind(rule.kind)) {
            if (rule.required) (void)Config::string(rule.key);
            else (void)Config::optionalString(rule.key);
        } else if (rule.kind == Config::ValueKind::Flag) {
            (void)Config::boolean(rule.key);
        } else {
            double number = Config::number(rule.key);
            FUZZ_CHECK(number >= 0 && number <= 86400);
        }
    }
    FUZZ_CHECK(Config::string("bundle.CFBundleVersion") == "2.0");
    return 0;
}
