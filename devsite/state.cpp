/*
 * Keeps what tests can switch on the site behind one mutex: modes checked against a fixed table
 * whose first entry is the default, values limited to the names that have defaults, an optional
 * update description and a numbered list of uploaded byte strings. Reads fall back to the tables
 * when nothing was set, so reset only has to clear the overrides. Holding connections uses a
 * separate mutex and a generation counter. hold waits until the counter moves or its time runs
 * out, and releaseHeld raises the counter and wakes every waiter.
 */
#include "devsite/state.h"

#include <algorithm>

namespace devsite {

// Built on first use and never changed, so lookups in it need no lock; setMode accepts only names
// and values listed here.
const std::map<std::string, std::vector<std::string>>& State::modeTable() {
    static const std::map<std::string, std::vector<std::string>> table = {
        {"pages", {"ok", "noanswer", "hold"}},
        {"authorize", {"consent", "auto", "deny"}},
        {"authorize-answer", {"plain", "cacheable", "nostate"}},
        {"me", {"ok", "error", "noanswer"}},
        {"userinfo", {"ok", "nonickname", "error", "noanswer"}},
        {"avatar", {"ok", "notimage", "noanswer", "stall", "huge", "large"}},
        {"applogin",
         {"ok", "plain", "garbage", "badescape", "notutf8", "array", "numbers", "noico", "noanswer", "stall", "drip"}},
        {"msgcount", {"ok", "garbage", "array", "numbers", "noanswer"}},
        {"upload", {"ok", "fail", "short", "quote", "noanswer", "stall"}},
        {"versioninfo", {"ok", "none", "stall"}},
        {"share", {"ok", "fail", "garbage", "noanswer"}},
        {"wechat", {"ok", "fail", "noanswer"}},
    };
    return table;
}

// Only names in this map can be set through setValue; any other name is refused.
const std::map<std::string, std::string>& State::valueDefaults() {
    static const std::map<std::string, std::string> defaults = {
        {"token", "6C2A0F8E4B1D4E0A9F3B7C5D2E1A8B90"},
        {"openid", "1F3A5C7E9B2D4F6A8C0E2B4D6F8A0C2E"},
        {"expires_in", "7776000"},
        {"nickname", "咔咔玩家"},
        {"client_id", ""},  // taken from the last authorize request
        {"userid", "10001"},
        {"membername", ""},  // the name of the last login post
        {"level", "3"},
        {"msgcount", "5"},
        {"sharecode", "20019"},
        {"sharemsg", "分享内容重复"},
        {"wechatcode", "-2"},
        {"wechatmsg", "用户取消"},
    };
    return defaults;
}

// An override wins, otherwise the table's first allowed value, otherwise an empty string for an
// unknown name; with nothing set, mode("share") gives "ok".
std::string State::mode(const std::string& name) const {
    std::lock_guard lock(mutex_);
    if (auto it = modes_.find(name); it != modes_.end()) return it->second;
    auto table = modeTable().find(name);
    return table == modeTable().end() ? std::string() : table->second.front();
}

// Both checks read only the unchanging table, so they run before locking; a refused pair leaves
// any earlier override in place.
bool State::setMode(const std::string& name, const std::string& value) {
    auto table = modeTable().find(name);
    if (table == modeTable().end()) return false;
    if (std::find(table->second.begin(), table->second.end(), value) == table->second.end()) return false;
    std::lock_guard lock(mutex_);
    modes_[name] = value;
    return true;
}

// Same fallback as mode: an override, then the default, then an empty string for a name with no
// default.
std::string State::value(const std::string& name) const {
    std::lock_guard lock(mutex_);
    if (auto it = values_.find(name); it != values_.end()) return it->second;
    auto def = valueDefaults().find(name);
    return def == valueDefaults().end() ? std::string() : def->second;
}

bool State::setValue(const std::string& name, const std::string& value) {
    if (!valueDefaults().count(name)) return false;
    std::lock_guard lock(mutex_);
    values_[name] = value;
    return true;
}

std::optional<std::string> State::versionInfo() const {
    std::lock_guard lock(mutex_);
    return versionInfo_;
}

void State::setVersionInfo(std::optional<std::string> xml) {
    std::lock_guard lock(mutex_);
    versionInfo_ = std::move(xml);
}

// The number returned is the list size after the push, so the first upload is 1 and upload(n)
// reads index n-1.
size_t State::addUpload(std::string bytes) {
    std::lock_guard lock(mutex_);
    uploads_.push_back(std::move(bytes));
    return uploads_.size();
}

std::optional<std::string> State::upload(size_t number) const {
    std::lock_guard lock(mutex_);
    // Zero and numbers past the end give nullopt instead of indexing out of range.
    if (number == 0 || number > uploads_.size()) return std::nullopt;
    return uploads_[number - 1];
}

// mode() and value() lock mutex_ themselves, so the loops run unlocked and the lock is taken only
// afterwards for versionInfo_; taking it first would deadlock on this non-recursive mutex.
nlohmann::json State::describe() const {
    nlohmann::json modes, values;
    for (const auto& [name, allowed] : modeTable()) modes[name] = {{"value", mode(name)}, {"allowed", allowed}};
    for (const auto& [name, def] : valueDefaults()) values[name] = value(name);
    std::lock_guard lock(mutex_);
    return {{"modes", modes}, {"values", values}, {"versioninfo", versionInfo_ ? "set" : "default"}};
}

// Held connections are woken first, under heldMutex_ only; afterwards every read returns the
// defaults again and upload numbering restarts at 1.
void State::reset() {
    releaseHeld();
    std::lock_guard lock(mutex_);
    modes_.clear();
    values_.clear();
    versionInfo_.reset();
    uploads_.clear();
}

// The generation at entry is remembered, and the predicate also covers spurious wakeups. wait_for
// gives false on timeout with the predicate still false, so true means the whole time passed;
// hold(5) with releaseHeld after one second returns false.
bool State::hold(double seconds) {
    std::unique_lock lock(heldMutex_);
    auto generation = heldGeneration_;
    return !heldChanged_.wait_for(lock, std::chrono::duration<double>(seconds),
                                  [&] { return heldGeneration_ != generation; });
}

// The counter is raised under the lock so a waiter cannot miss it between its check and its sleep;
// notification happens after unlocking.
void State::releaseHeld() {
    {
        std::lock_guard lock(heldMutex_);
        ++heldGeneration_;
    }
    heldChanged_.notify_all();
}

}  // namespace devsite
