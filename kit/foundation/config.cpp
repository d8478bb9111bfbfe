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

std::recursive_mutex configMutex;
bool loaded = false;
json merged = json::object();
std::vector<std::string> loadedFiles;
std::map<std::string, std::string> sourceOfKey;  // dotted key -> file that gave it

[[noreturn]] void stop(const std::string& file, const std::string& problem) {
    logLine(format("kelva: configuration %@: %@", file, problem));
    std::exit(2);
}

[[noreturn]] void fail(const std::string& file, const std::string& key, const std::string& expected = "") {
    stop(file, format("missing or invalid key %@%@", key, expected.empty() ? "" : " (" + expected + ")"));
}

void recordSources(const json& value, const std::string& key, const std::string& file) {
    sourceOfKey[key] = file;
    if (value.is_object())
        for (auto it = value.begin(); it != value.end(); ++it) recordSources(*it, key + "." + it.key(), file);
}

void mergeInto(json& target, const json& source, const std::string& prefix, const std::string& file) {
    for (auto it = source.begin(); it != source.end(); ++it) {
        std::string key = prefix.empty() ? it.key() : prefix + "." + it.key();
        if (it->is_object() && target.contains(it.key()) && target[it.key()].is_object()) {
            mergeInto(target[it.key()], *it, key, file);
        } else {
            target[it.key()] = *it;
            recordSources(*it, key, file);
        }
    }
}

json readFile(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) stop(file, format("cannot read the file: %@", std::strerror(errno)));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
        json document = json::parse(text);
        if (!document.is_object()) stop(file, "malformed: the file must hold one JSON object");
        return document;
    } catch (const json::parse_error& error) {
        // error.byte counts from 1 and names the byte where reading stopped.
        std::size_t at = std::min<std::size_t>(error.byte ? error.byte - 1 : 0, text.size());
        int line = 1;
        std::size_t lineStart = 0;
        for (std::size_t i = 0; i < at; ++i)
            if (text[i] == '\n') {
                ++line;
                lineStart = i + 1;
            }
        stop(file, format("malformed JSON at line %d, column %d", line, static_cast<int>(at - lineStart + 1)));
    }
}

std::string defaultsFile() { return Paths::resourcesDir() + "/config.json"; }

void ensureLoaded() {
    if (!loaded) load({defaultsFile()});
}

// The value at a dotted key, or null when it is not there.
const json* find(const std::string& key) {
    const json* node = &merged;
    size_t start = 0;
    while (true) {
        size_t dot = key.find('.', start);
        std::string part = key.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (!node->is_object()) return nullptr;
        auto it = node->find(part);
        if (it == node->end()) return nullptr;
        node = &*it;
        if (dot == std::string::npos) return node;
        start = dot + 1;
    }
}

// The file to blame for a key: the one that gave its value, else the last file that could have.
std::string blame(const std::string& key) {
    auto it = sourceOfKey.find(key);
    if (it != sourceOfKey.end()) return it->second;
    return loadedFiles.empty() ? defaultsFile() : loadedFiles.back();
}

template <class Check>
const json& required(const std::string& key, Check check) {
    std::lock_guard lock(configMutex);
    ensureLoaded();
    const json* value = find(key);
    if (!value || !check(*value)) fail(blame(key), key);
    return *value;
}

}  // namespace

void load(const std::vector<std::string>& files) {
    std::lock_guard lock(configMutex);
    merged = json::object();
    sourceOfKey.clear();
    loadedFiles.clear();
    for (const auto& file : files) {
        mergeInto(merged, readFile(file), "", file);
        loadedFiles.push_back(file);
    }
    loaded = true;
}

void loadDefault(const std::optional<std::string>& commandLineFile) {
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
        if (!node->is_object()) *node = json::object();
        node = &(*node)[part];
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    *node = std::move(value);
}
}  // namespace

namespace {
// What no rule names: a misspelt key the client would never read.
void warnOfUnknownKeys(const json& section, const std::string& prefix) {
    for (auto it = section.begin(); it != section.end(); ++it) {
        std::string key = prefix.empty() ? it.key() : prefix + "." + it.key();
        if (isSectionOfRules(key) && it->is_object()) warnOfUnknownKeys(*it, key);
        else if (!ruleFor(key)) logLine(format("kelva: configuration %@: unknown key %@ (ignored)", blame(key), key));
    }
}
}  // namespace

void check() {
    std::lock_guard lock(configMutex);
    ensureLoaded();
    for (const auto& rule : keyRules()) {
        const json* value = find(rule.key);
        if (!value) {
            if (rule.required) fail(blame(rule.key), rule.key, "missing");
            continue;
        }
        if (auto problem = problemWith(rule, *value)) fail(blame(rule.key), rule.key, *problem);
    }
    warnOfUnknownKeys(merged, "");
}

std::string string(const std::string& key) {
    return required(key, [](const json& v) { return v.is_string(); }).get<std::string>();
}

std::optional<std::string> optionalString(const std::string& key) {
    std::lock_guard lock(configMutex);
    ensureLoaded();
    const json* value = find(key);
    if (!value || value->is_null()) return std::nullopt;
    if (!value->is_string()) fail(blame(key), key);
    return value->get<std::string>();
}

bool boolean(const std::string& key) {
    return required(key, [](const json& v) { return v.is_boolean(); }).get<bool>();
}

double number(const std::string& key) {
    return required(key, [](const json& v) { return v.is_number(); }).get<double>();
}

}  // namespace kit::Config
