/*
 * Loads a chain of JSON configuration files into one merged object, with later files overriding
 * earlier ones key by key. It remembers which file gave each dotted key, so that a fault can name
 * the file to blame. All state sits behind one recursive mutex, and readers call ensureLoaded,
 * which loads the defaults file on first use. A bad or missing value is logged and ends the
 * process with exit code 2; check runs the key rules and only logs keys that no rule names.
 */
#include "kit/foundation/config.h"

#include "kit/foundation/config_keys.h"

#include "kit/foundation/log.h"
#include "kit/foundation/paths.h"

#include <glib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

namespace kit::Config {
namespace {

using nlohmann::json;

// Recursive because locked functions call others that lock again, e.g. check calls firstFault, and
// ensureLoaded calls load and then tryLoad.
std::recursive_mutex configMutex;
bool loaded = false;
json merged = json::object();
std::vector<std::string> loadedFiles;
// Holds both section keys and leaf keys, e.g. "a" and "a.b", and loses nested entries whenever
// their section is replaced.
std::map<std::string, std::string> sourceOfKey;  // dotted key -> file that gave it

[[noreturn]] void stop(const Fault& fault) {
    logLine(format("kelva: configuration %@: %@", fault.file, fault.problem));
    std::exit(2);
}

Fault invalidKey(const std::string& file, const std::string& key, const std::string& expected = "") {
    return {file, format("missing or invalid key %@%@", key, expected.empty() ? "" : " (" + expected + ")")};
}

// Records the key itself and, recursively, every nested key beneath it under the same file.
void recordSources(const json& value, const std::string& key, const std::string& file) {
    sourceOfKey[key] = file;
    if (value.is_object())
        for (auto it = value.begin(); it != value.end(); ++it) recordSources(*it, key + "." + it.key(), file);
}

void mergeInto(json& target, const json& source, const std::string& prefix, const std::string& file) {
    for (auto it = source.begin(); it != source.end(); ++it) {
        std::string key = prefix.empty() ? it.key() : prefix + "." + it.key();
        // Two objects merge member by member, so a later file that sets a.b keeps a.c from an
        // earlier one; anything else replaces the earlier value whole.
        if (it->is_object() && target.contains(it.key()) && target[it.key()].is_object()) {
            mergeInto(target[it.key()], *it, key, file);
        } else {
            // What the replaced value held is gone, and with it who gave it.
            auto held = sourceOfKey.lower_bound(key + ".");
            while (held != sourceOfKey.end() && held->first.starts_with(key + ".")) held = sourceOfKey.erase(held);
            target[it.key()] = *it;
            recordSources(*it, key, file);
        }
    }
}

// Where reading malformed JSON stopped, in bytes read. The parser throws a number
// too large for a double as out_of_range, without its place; its SAX interface
// reports the place of every fault.
struct FaultPlace : nlohmann::json_sax<json> {
    std::size_t bytesRead = 0;
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    // Returning false stops the SAX parse at the first fault, which keeps its position.
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) override {
        bytesRead = position;
        return false;
    }
};

std::string placeOfFault(const std::string& text) {
    FaultPlace place;
    json::sax_parse(text, &place);
    // The fault is in the last byte read.
    std::size_t at = std::min<std::size_t>(place.bytesRead ? place.bytesRead - 1 : 0, text.size());
    int line = 1;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < at; ++i)
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    return format("line %d, column %d", line, static_cast<int>(at - lineStart + 1));
}

std::optional<Fault> readFile(const std::string& file, json& document) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return Fault{file, format("cannot read the file: %@", std::strerror(errno))};
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
        // json::parse throws on malformed text; the place of the fault is then found by a second,
        // SAX pass over the same text.
        document = json::parse(text);
    } catch (const json::exception&) {
        return Fault{file, "malformed JSON at " + placeOfFault(text)};
    }
    // A top-level array or scalar is rejected, since merging walks the members of an object.
    if (!document.is_object()) return Fault{file, "malformed: the file must hold one JSON object"};
    return std::nullopt;
}

std::string defaultsFile() { return Paths::resourcesDir() + "/config.json"; }

void ensureLoaded() {
    // Loads only the defaults file, and load stops the process if that fails.
    if (!loaded) load({defaultsFile()});
}

// The value at a dotted key, or null when it is not there.
const json* find(const std::string& key) {
    const json* node = &merged;
    size_t start = 0;
    while (true) {
        size_t dot = key.find('.', start);
        std::string part = key.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        // A part under a non-object is not there, e.g. "a.b" when a is 5.
        if (!node->is_object()) return nullptr;
        auto it = node->find(part);
        if (it == node->end()) return nullptr;
        node = &*it;
        if (dot == std::string::npos) return node;
        start = dot + 1;
    }
}

// The file to blame for a key: the one that gave its value or the section holding
// it ("hosts": 5 leaves no "hosts.mobile"), else the last file that could have.
std::string blame(std::string key) {
    while (true) {
        auto it = sourceOfKey.find(key);
        if (it != sourceOfKey.end()) return it->second;
        auto dot = key.rfind('.');
        if (dot == std::string::npos) break;
        key.erase(dot);
    }
    // A key that no file ever gave is blamed on the last file loaded, or on the defaults file when
    // none loaded.
    return loadedFiles.empty() ? defaultsFile() : loadedFiles.back();
}

template <class Check>
const json& required(const std::string& key, Check check) {
    std::lock_guard lock(configMutex);
    ensureLoaded();
    const json* value = find(key);
    // Does not return on a failed check: stop ends the process, so the dereference below only runs
    // on a found value.
    if (!value || !check(*value)) stop(invalidKey(blame(key), key));
    return *value;
}

}  // namespace

std::optional<Fault> tryLoad(const std::vector<std::string>& files) {
    std::lock_guard lock(configMutex);
    // Everything is cleared before reading, so a fault partway through leaves the files before it
    // merged. loaded is set first so that ensureLoaded cannot load the defaults over this.
    merged = json::object();
    sourceOfKey.clear();
    loadedFiles.clear();
    loaded = true;
    for (const auto& file : files) {
        json document;
        if (auto fault = readFile(file, document)) return fault;
        mergeInto(merged, document, "", file);
        loadedFiles.push_back(file);
    }
    return std::nullopt;
}

void load(const std::vector<std::string>& files) {
    if (auto fault = tryLoad(files)) stop(*fault);
}

void loadDefault(const std::optional<std::string>& commandLineFile) {
    // The order sets precedence: defaults first, then the user's file when it exists, then the
    // command line file, each overriding those before it.
    std::vector<std::string> files{defaultsFile()};
    std::string user = (std::filesystem::path(g_get_user_config_dir()) / "kelva" / "config.json").string();
    std::error_code ec;
    if (std::filesystem::exists(user, ec)) files.push_back(user);
    if (commandLineFile) files.push_back(*commandLineFile);
    load(files);
    check();
}

namespace {
void setValueForTesting(const std::string& key, json value);
}

void setForTesting(const std::string& key, const std::string& value) { setValueForTesting(key, value); }

void setBooleanForTesting(const std::string& key, bool value) { setValueForTesting(key, value); }

void setNumberForTesting(const std::string& key, double value) { setValueForTesting(key, value); }

namespace {
void setValueForTesting(const std::string& key, json value) {
    std::lock_guard lock(configMutex);
    ensureLoaded();
    json* node = &merged;
    size_t start = 0;
    while (true) {
        size_t dot = key.find('.', start);
        std::string part = key.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        // Builds missing sections along the path and replaces any non-object in the way with an
        // empty object, e.g. setting "a.b" when a is 5 drops the 5; sourceOfKey is left unchanged.
        if (!node->is_object()) *node = json::object();
        node = &(*node)[part];
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    *node = std::move(value);
}
}  // namespace

namespace {
// What no rule names: a misspelt key the client would never read. A name holding a
// dot is one too: the client reads "hosts.mobile" from "hosts", never a key of that name.
void collectUnknownKeys(const json& section, const std::string& prefix, std::vector<std::string>& keys) {
    for (auto it = section.begin(); it != section.end(); ++it) {
        std::string key = prefix.empty() ? it.key() : prefix + "." + it.key();
        if (it.key().find('.') != std::string::npos) keys.push_back(key);
        else if (isSectionOfRules(key) && it->is_object()) collectUnknownKeys(*it, key, keys);
        else if (!ruleFor(key)) keys.push_back(key);
    }
}
}  // namespace

std::optional<Fault> firstFault() {
    std::lock_guard lock(configMutex);
    ensureLoaded();
    // Rules are checked in keyRules order, and only the first fault is returned; an absent key
    // passes unless its rule marks it as required.
    for (const auto& rule : keyRules()) {
        const json* value = find(rule.key);
        if (!value) {
            if (rule.required) return invalidKey(blame(rule.key), rule.key, "missing");
            continue;
        }
        if (auto problem = problemWith(rule, *value)) return invalidKey(blame(rule.key), rule.key, *problem);
    }
    return std::nullopt;
}

std::vector<std::string> unknownKeys() {
    std::lock_guard lock(configMutex);
    ensureLoaded();
    std::vector<std::string> keys;
    collectUnknownKeys(merged, "", keys);
    return keys;
}

void check() {
    std::lock_guard lock(configMutex);
    // A rule fault stops the process, while unknown keys are only logged, each with the file that
    // gave it.
    if (auto fault = firstFault()) stop(*fault);
    for (const auto& key : unknownKeys())
        logLine(format("kelva: configuration %@: unknown key %@ (ignored)", blame(key), key));
}

std::string string(const std::string& key) {
    return required(key, [](const json& v) { return v.is_string(); }).get<std::string>();
}

std::optional<std::string> optionalString(const std::string& key) {
    std::lock_guard lock(configMutex);
    ensureLoaded();
    const json* value = find(key);
    // Null counts as absent here; any other value that is not a string stops the process.
    if (!value || value->is_null()) return std::nullopt;
    if (!value->is_string()) stop(invalidKey(blame(key), key));
    return value->get<std::string>();
}

bool boolean(const std::string& key) {
    return required(key, [](const json& v) { return v.is_boolean(); }).get<bool>();
}

// Any JSON number passes, and an integer is returned converted to a double.
double number(const std::string& key) {
    return required(key, [](const json& v) { return v.is_number(); }).get<double>();
}

}  // namespace kit::Config
