#pragma once
// The client's configuration: a JSON file. resources/config.json, overridden key
// by key by $XDG_CONFIG_HOME/kelva/config.json, overridden by --config FILE.
// Keys are dotted paths ("hosts.mobile"). A missing or malformed file, and a key
// missing or of the wrong kind, stops the client with a message naming the file,
// the key and, for malformed JSON, the line and column (exit status 2).
#include <optional>
#include <string>
#include <vector>

namespace kit::Config {
void load(const std::vector<std::string>& files);  // later files override earlier ones
// Checks every value the client reads (config_keys.cpp), so a fault stops the client
// before anything opens; an unknown key (a misspelt one) is named in a warning.
void check();

// What stops the client: the file to blame and what is wrong in it.
struct Fault {
    std::string file;
    std::string problem;
};
// load and check without stopping: the first fault, absent when there is none.
std::optional<Fault> tryLoad(const std::vector<std::string>& files);
std::optional<Fault> firstFault();
// The keys that check names in its warnings: no rule names them, so nothing reads them.
std::vector<std::string> unknownKeys();
// Reads the files in their order of precedence (see above), then checks them.
void loadDefault(const std::optional<std::string>& commandLineFile);
void setForTesting(const std::string& key, const std::string& value);
void setBooleanForTesting(const std::string& key, bool value);
void setNumberForTesting(const std::string& key, double value);
std::string string(const std::string& key);  // exits 2 when missing
std::optional<std::string> optionalString(const std::string& key);
bool boolean(const std::string& key);
double number(const std::string& key);
}  // namespace kit::Config
