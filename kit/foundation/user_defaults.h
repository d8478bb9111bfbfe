#pragma once
// User defaults: typed values stored in one JSON file in the data directory,
// written atomically soon after changes and at exit. Registered defaults live
// in memory only. Keys marked secret are kept in the keychain instead of the file.
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace kit {

struct Date {
    double secondsSince1970 = 0;
    bool operator==(const Date&) const = default;
};
using Data = std::vector<std::uint8_t>;
using DefaultsValue = std::variant<std::string, std::int64_t, double, bool, Date, Data>;

class UserDefaults {
public:
    static UserDefaults& standard();

    std::optional<DefaultsValue> objectForKey(const std::string& key) const;
    std::optional<std::string> stringForKey(const std::string& key) const;  // strings and numbers
    std::int64_t integerForKey(const std::string& key) const;  // leading-integer rule for strings, 0 absent
    double doubleForKey(const std::string& key) const;
    bool boolForKey(const std::string& key) const;  // "YES"/"true"/non-zero
    std::optional<Date> dateForKey(const std::string& key) const;

    // Writing no value removes the key.
    void setObject(const std::string& key, const std::optional<DefaultsValue>& value);
    void setString(const std::string& key, const std::optional<std::string>& value);
    void setInteger(const std::string& key, std::int64_t value);
    void setBool(const std::string& key, bool value);
    void removeObject(const std::string& key);

    void registerDefaults(const std::map<std::string, DefaultsValue>& defaults);

    // Keys whose values live in the keychain (under `keychainService`, account =
    // key) instead of the file; values of these keys found in the file move there.
    // Keychain calls never hold up readers and writers of the other keys.
    void setSecretKeys(const std::string& keychainService, const std::set<std::string>& keys);

    // Storage: load from the file (a corrupt file is set aside and logged), save now.
    // Without loadFrom(), the first use reads <data dir>/defaults.json.
    void loadFrom(const std::string& filePath);
    void synchronize();
    void resetForTesting();  // forget everything, in memory only
};

}  // namespace kit
