#pragma once
// The client's configuration: a JSON file. resources/config.json, overridden key
// by key by $XDG_CONFIG_HOME/kelva/config.json, overridden by --config FILE.
// Keys are dotted paths ("hosts.mobile"). A missing or malformed file or key
// stops the client with a message naming the file and the key (exit status 2).
#include <optional>
#include <string>
#include <vector>

namespace kit::Config {
void load(const std::vector<std::string>& files);  // later files override earlier ones
void loadDefault(const std::optional<std::string>& commandLineFile);
void setForTesting(const std::string& key, const std::string& value);
void setBooleanForTesting(const std::string& key, bool value);
void setNumberForTesting(const std::string& key, double value);
std::string string(const std::string& key);  // exits 2 when missing
std::optional<std::string> optionalString(const std::string& key);
bool boolean(const std::string& key);
double number(const std::string& key);
}  // namespace kit::Config
