/*
 * A process-wide key-value store kept in one heap-allocated Store behind UserDefaults. Ordinary
 * values live in a map that is mirrored to a JSON file. Registered defaults answer reads from
 * memory only. Keys marked secret are held in a cache and queued for the keychain instead of going
 * to the file. The first access attaches the store to defaults.json in the data directory unless
 * loadFrom chose another file. Attaching reads the file, drops values it cannot decode, sets aside
 * a file that is not a JSON object, installs an exit-time save, and moves secret keys out of the
 * file. Changes mark the store dirty and arm a half-second timer whose synchronize writes the
 * whole map. Keychain calls run with the store mutex released, kept in order by a second mutex
 * that is taken before the store mutex.
 */
#include "kit/foundation/user_defaults.h"

#include "kit/foundation/atomic_file.h"
#include "kit/foundation/keychain.h"
#include "kit/foundation/log.h"
#include "kit/foundation/paths.h"
#include "kit/foundation/run_loop.h"
#include "kit/foundation/text.h"

#include <glib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>

namespace kit {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Changes made within this delay after the first unsaved one share a single file write.
constexpr double kSaveDelaySeconds = 0.5;

// A stored real read as an integer: its whole part, the nearest end of the range
// for one outside it (a cast there is undefined), 0 for NaN.
std::int64_t saturatedInteger(double value) {
    // 2^63 is exact as a double while INT64_MAX is not, so >= catches each value that cannot fit.
    // -2^63 is exactly the minimum, so < lets it through to the cast.
    constexpr double twoTo63 = 9223372036854775808.0;
    if (std::isnan(value)) return 0;
    if (value >= twoTo63) return std::numeric_limits<std::int64_t>::max();
    if (value < -twoTo63) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

// `mutex` guards the fields and is never held during a keychain call;
// `keychainMutex` keeps the keychain calls in the order the values were set.
struct Store {
    // Recursive because loadFrom holds it while calling synchronize, which locks it again.
    std::recursive_mutex mutex;
    std::mutex keychainMutex;
    bool attached = false;  // a file (or none, for tests) has been chosen
    std::optional<std::string> path;
    std::map<std::string, DefaultsValue> values;      // what the file holds
    std::map<std::string, DefaultsValue> registered;  // memory only
    std::string secretService;
    // Keys whose values go to the keychain under secretService, not to the file.
    std::set<std::string> secretKeys;
    std::map<std::string, std::optional<DefaultsValue>> secretCache;  // what the keychain holds, or will
    // Keychain writes in the order they were set, with std::nullopt meaning remove; drained by
    // writeSecrets.
    std::deque<std::pair<std::string, std::optional<DefaultsValue>>> secretsToWrite;
    std::shared_ptr<Timer> saveTimer;
    // Set by scheduleSave; cleared by a successful synchronize or by attach.
    bool dirty = false;
};

// Never destroyed: the exit-time save runs after static destructors may have started.
Store& store() {
    static Store* s = new Store;
    return *s;
}

// Dates and byte data are wrapped in one-key objects so that decode can tell them from plain
// numbers and strings. Other values become their JSON scalar.
json encode(const DefaultsValue& value) {
    return std::visit(
        [](const auto& v) -> json {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, Date>) return json{{"date", v.secondsSince1970}};
            else if constexpr (std::is_same_v<T, Data>)
                return json{
                    {"data", base64Encode(std::string_view(reinterpret_cast<const char*>(v.data()), v.size()))}};
            else return json(v);
        },
        value);
}

// The inverse of encode. Null, arrays, other objects and data that is not valid base64 give
// nothing.
std::optional<DefaultsValue> decode(const json& j) {
    switch (j.type()) {
    case json::value_t::string: return j.get<std::string>();
    case json::value_t::boolean: return j.get<bool>();
    case json::value_t::number_integer: return j.get<std::int64_t>();
    case json::value_t::number_unsigned:
        // An unsigned number above INT64_MAX cannot be an int64, so it is kept as a real instead.
        if (j.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX)) return j.get<std::int64_t>();
        return j.get<double>();
    case json::value_t::number_float: return j.get<double>();
    case json::value_t::object:
        // Requiring exactly one key keeps an object such as {"x": 1} from being taken as a date,
        // and a non-number "date" fails too.
        if (j.size() == 1 && j.contains("date") && j["date"].is_number()) return Date{j["date"].get<double>()};
        if (j.size() == 1 && j.contains("data") && j["data"].is_string()) {
            auto bytes = base64Decode(j["data"].get<std::string>());
            if (bytes) return Data(bytes->begin(), bytes->end());
        }
        return std::nullopt;
    default: return std::nullopt;
    }
}

std::string timestamp() {
    std::time_t now = std::time(nullptr);
    char buffer[32];
    std::tm local{};
    localtime_r(&now, &local);
    // Local time as YYYYMMDD-HHMMSS, appended to the name of the set-aside copy.
    std::strftime(buffer, sizeof buffer, "%Y%m%d-%H%M%S", &local);
    return buffer;
}

void setAside(const std::string& path, const std::string& reason) {
    std::string aside = path + ".corrupt-" + timestamp();
    std::error_code ec;
    // The file is renamed, not deleted, so its text is kept beside the store under a .corrupt-
    // name.
    fs::rename(path, aside, ec);
    if (ec)
        log("kelva: user defaults file %@ is unreadable (%@) and could not be moved aside; starting empty", path,
            reason);
    else log("kelva: user defaults file %@ is unreadable (%@); moved it to %@ and started empty", path, reason, aside);
}

// Reads the file into values; a missing file is an empty store.
std::map<std::string, DefaultsValue> readFile(const std::string& path) {
    std::map<std::string, DefaultsValue> values;
    std::error_code ec;
    // A missing file means an empty store, not a corrupt one.
    if (!fs::exists(path, ec)) return values;
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) {
        setAside(path, "cannot be read");
        return values;
    }
    // Parsing with exceptions off yields a discarded value on a syntax error instead of throwing.
    json document = json::parse(text.str(), nullptr, false);
    if (document.is_discarded() || !document.is_object()) {
        setAside(path, "not a JSON object");
        return values;
    }
    // One value this store cannot hold (null, an array, an unknown object) is
    // dropped by itself: the login and the rest of the file stay.
    for (auto it = document.begin(); it != document.end(); ++it) {
        auto value = decode(*it);
        if (!value) {
            log("kelva: user defaults file %@: dropped the unreadable value of %@", path, it.key());
            continue;
        }
        values[it.key()] = *value;
    }
    return values;
}

void moveSecretsOutOfFile(Store& s);
void writeSecrets(Store& s);

void saveAtExit() { UserDefaults::standard().synchronize(); }

// Replaces the in-memory values with the file's contents, or with nothing when path is absent, and
// forgets cached secrets. Each caller holds mutex.
void attach(Store& s, const std::optional<std::string>& path) {
    s.path = path;
    s.values = path ? readFile(*path) : std::map<std::string, DefaultsValue>{};
    s.secretCache.clear();
    s.dirty = false;
    s.attached = true;
    static bool exitHookInstalled = false;
    // The hook is registered on the first attach only, not again for each later loadFrom.
    if (!exitHookInstalled) {
        exitHookInstalled = true;
        std::atexit(saveAtExit);
    }
    // Secret keys set before this attach are pulled out of the newly read values.
    moveSecretsOutOfFile(s);
}

Store& attachedStore() {
    Store& s = store();
    {
        std::lock_guard lock(s.mutex);
        // The first use without a loadFrom attaches to defaults.json in the data directory.
        if (!s.attached) attach(s, (fs::path(Paths::dataDir()) / "defaults.json").string());
    }
    // Keychain writes queued during attach are flushed after mutex is released.
    writeSecrets(s);
    return s;
}

void scheduleSave(Store& s) {
    s.dirty = true;
    // There is no timer when there is no file, and no new one while one is pending, so a burst of
    // changes leads to a single save.
    if (s.path && !(s.saveTimer && s.saveTimer->isValid()))
        s.saveTimer = after(kSaveDelaySeconds, [] { UserDefaults::standard().synchronize(); });
}

// Under `mutex`: the value answers at once; the keychain gets it in writeSecrets().
void storeSecret(Store& s, const std::string& key, const std::optional<DefaultsValue>& value) {
    s.secretCache[key] = value;
    s.secretsToWrite.emplace_back(key, value);
}

// Without `mutex` held: hands the values set so far to the keychain, in order.
void writeSecrets(Store& s) {
    // Held across the whole drain so that two threads cannot hand writes to the keychain out of
    // order. mutex is held only while taking the next entry, not during the keychain call.
    std::lock_guard keychainLock(s.keychainMutex);
    for (;;) {
        std::unique_lock lock(s.mutex);
        if (s.secretsToWrite.empty()) return;
        auto [key, value] = std::move(s.secretsToWrite.front());
        s.secretsToWrite.pop_front();
        std::string service = s.secretService;
        lock.unlock();
        bool ok = value ? Keychain::write(service, key, encode(*value).dump()) : Keychain::remove(service, key);
        // The value stays in secretCache, so reads still see it for the rest of the process.
        if (!ok) log("kelva: user defaults: keychain unavailable; %@ is kept in memory only", key);
    }
}

// Values of secret keys found in the file (from before they were secret) move to the keychain.
void moveSecretsOutOfFile(Store& s) {
    // Called with mutex held. Each secret key present in values is queued for the keychain and
    // erased, and a save is scheduled so the file loses it too.
    for (const auto& key : s.secretKeys) {
        auto it = s.values.find(key);
        if (it == s.values.end()) continue;
        storeSecret(s, key, it->second);
        s.values.erase(it);
        scheduleSave(s);
    }
}

// Without `mutex` held: the keychain's value, read once and then remembered.
std::optional<DefaultsValue> secretValue(Store& s, const std::string& key) {
    {
        std::lock_guard lock(s.mutex);
        // Answers from the cache without touching the keychain.
        if (auto cached = s.secretCache.find(key); cached != s.secretCache.end()) return cached->second;
    }
    // Keychain reads are serialized with the drain in writeSecrets. The cache is checked again
    // because another thread may have set or read the key while this one waited.
    std::lock_guard keychainLock(s.keychainMutex);
    std::string service;
    {
        std::lock_guard lock(s.mutex);
        if (auto cached = s.secretCache.find(key); cached != s.secretCache.end()) return cached->second;
        service = s.secretService;
    }
    std::optional<DefaultsValue> value;
    if (auto text = Keychain::read(service, key)) {
        json j = json::parse(*text, nullptr, false);
        // Keychain text that is not JSON or not a storable value is remembered as absent.
        if (!j.is_discarded()) value = decode(j);
    }
    std::lock_guard lock(s.mutex);
    // try_emplace keeps a value set while the keychain was being read, so this read never replaces
    // a newer write.
    return s.secretCache.try_emplace(key, value).first->second;
}

// For example, 3.75 gives "3.75" through the real-number text of format's "%@".
std::string numberText(double d) { return format("%@", d); }

}  // namespace

UserDefaults& UserDefaults::standard() {
    static UserDefaults defaults;
    return defaults;
}

// Secret keys answer from the cache or keychain and other keys from the file's values. Either
// falls back to the registered default when absent.
std::optional<DefaultsValue> UserDefaults::objectForKey(const std::string& key) const {
    Store& s = attachedStore();
    std::unique_lock lock(s.mutex);
    if (s.secretKeys.count(key)) {
        // Released before secretValue, which may block on the keychain; relocked only to read
        // registered.
        lock.unlock();
        if (auto value = secretValue(s, key)) return value;
        lock.lock();
    } else if (auto it = s.values.find(key); it != s.values.end()) {
        return it->second;
    }
    if (auto it = s.registered.find(key); it != s.registered.end()) return it->second;
    return std::nullopt;
}

std::optional<std::string> UserDefaults::stringForKey(const std::string& key) const {
    auto value = objectForKey(key);
    if (!value) return std::nullopt;
    if (auto* v = std::get_if<std::string>(&*value)) return *v;
    if (auto* v = std::get_if<std::int64_t>(&*value)) return std::to_string(*v);
    if (auto* v = std::get_if<double>(&*value)) return numberText(*v);
    // Booleans read as "1" or "0"; dates and data have no string form.
    if (auto* v = std::get_if<bool>(&*value)) return std::string(*v ? "1" : "0");
    return std::nullopt;
}

std::int64_t UserDefaults::integerForKey(const std::string& key) const {
    auto value = objectForKey(key);
    if (!value) return 0;
    // Strings use the 32-bit leading-integer rule: "  12abc" gives 12 and "abc" gives 0.
    if (auto* v = std::get_if<std::string>(&*value)) return leadingInteger(*v);
    if (auto* v = std::get_if<std::int64_t>(&*value)) return *v;
    // Reals truncate toward zero and saturate: -2.5 gives -2 and 1e300 gives INT64_MAX.
    if (auto* v = std::get_if<double>(&*value)) return saturatedInteger(*v);
    if (auto* v = std::get_if<bool>(&*value)) return *v ? 1 : 0;
    return 0;
}

double UserDefaults::doubleForKey(const std::string& key) const {
    auto value = objectForKey(key);
    if (!value) return 0;
    // g_ascii_strtod reads '.' as the decimal point in any locale and stops at the first character
    // it cannot use, so "  12abc" gives 12.
    if (auto* v = std::get_if<std::string>(&*value)) return g_ascii_strtod(v->c_str(), nullptr);
    if (auto* v = std::get_if<std::int64_t>(&*value)) return static_cast<double>(*v);
    if (auto* v = std::get_if<double>(&*value)) return *v;
    if (auto* v = std::get_if<bool>(&*value)) return *v ? 1 : 0;
    return 0;
}

bool UserDefaults::boolForKey(const std::string& key) const {
    auto value = objectForKey(key);
    if (!value) return false;
    if (auto* v = std::get_if<std::string>(&*value)) {
        // "YES", "true", or a number that is not zero
        size_t i = v->find_first_not_of(" \t\n\r\f\v");
        if (i == std::string::npos) return false;
        if ((*v)[i] == '+' || (*v)[i] == '-') ++i;
        while (i < v->size() && (*v)[i] == '0') ++i;
        // After white space, one sign and leading zeros, the first remaining character decides.
        // "YES" and "true" are true and "NO" is false. "007" and "-3" are true, while "000" runs
        // out of characters and is false.
        return i < v->size() && std::string_view("YyTt123456789").find((*v)[i]) != std::string_view::npos;
    }
    if (auto* v = std::get_if<std::int64_t>(&*value)) return *v != 0;
    if (auto* v = std::get_if<double>(&*value)) return *v != 0;
    if (auto* v = std::get_if<bool>(&*value)) return *v;
    return false;
}

std::optional<Date> UserDefaults::dateForKey(const std::string& key) const {
    auto value = objectForKey(key);
    if (value)
        if (auto* v = std::get_if<Date>(&*value)) return *v;
    return std::nullopt;
}

void UserDefaults::setObject(const std::string& key, const std::optional<DefaultsValue>& value) {
    Store& s = attachedStore();
    {
        std::lock_guard lock(s.mutex);
        // For ordinary keys the value is set or erased in values and a save is scheduled. Erasing
        // a key that is not there changes nothing and schedules nothing.
        if (!s.secretKeys.count(key)) {
            if (value) s.values[key] = *value;
            else if (!s.values.erase(key)) return;
            scheduleSave(s);
            return;
        }
        // For secret keys the value is cached and queued under the lock, then written to the
        // keychain after the lock is released.
        storeSecret(s, key, value);
    }
    writeSecrets(s);
}

void UserDefaults::setString(const std::string& key, const std::optional<std::string>& value) {
    setObject(key, value ? std::optional<DefaultsValue>(*value) : std::nullopt);
}

void UserDefaults::setInteger(const std::string& key, std::int64_t value) { setObject(key, DefaultsValue(value)); }

void UserDefaults::setBool(const std::string& key, bool value) { setObject(key, DefaultsValue(value)); }

void UserDefaults::removeObject(const std::string& key) { setObject(key, std::nullopt); }

void UserDefaults::registerDefaults(const std::map<std::string, DefaultsValue>& defaults) {
    // Uses store() rather than attachedStore(), so registering does not attach the file.
    // synchronize never writes registered values.
    Store& s = store();
    std::lock_guard lock(s.mutex);
    for (const auto& [key, value] : defaults) s.registered[key] = value;
}

void UserDefaults::setSecretKeys(const std::string& keychainService, const std::set<std::string>& keys) {
    Store& s = store();
    {
        std::lock_guard lock(s.mutex);
        s.secretService = keychainService;
        s.secretKeys = keys;
        // When no file is attached yet, the move happens at attach instead.
        if (s.attached) moveSecretsOutOfFile(s);
    }
    writeSecrets(s);
}

void UserDefaults::loadFrom(const std::string& filePath) {
    Store& s = store();
    {
        std::lock_guard lock(s.mutex);
        // Unsaved changes are written to the old file before the new file's values replace them.
        if (s.attached) synchronize();
        attach(s, filePath);
    }
    writeSecrets(s);
}

void UserDefaults::synchronize() {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    // There is nothing to do for a store with no file or no unsaved change.
    if (!s.path || !s.dirty) return;
    json document = json::object();
    // Only values are written, so registered defaults and secret keys never appear in the file.
    for (const auto& [key, value] : s.values) document[key] = encode(value);
    // dirty stays set after a failed write, so the next synchronize tries again.
    if (writeFileAtomically(*s.path, document.dump(2) + "\n")) s.dirty = false;
    else log("kelva: user defaults: could not write %@", *s.path);
}

void UserDefaults::resetForTesting() {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    // The pending save is cancelled before the store detaches, so it cannot fire later.
    if (s.saveTimer) s.saveTimer->invalidate();
    s.saveTimer.reset();
    s.registered.clear();
    s.secretKeys.clear();
    // Attaching to no file clears values and the secret cache and leaves nothing to save.
    attach(s, std::nullopt);
}

}  // namespace kit
