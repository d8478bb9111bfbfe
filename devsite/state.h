#pragma once
// What tests can switch on the site: the answer mode of each endpoint, the
// values it hands out (token, open id, nickname...), the update description,
// and the photos it was sent. Shared by the server's threads.
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace devsite {

class State {
public:
    // Each mode with its allowed values, the default first.
    static const std::map<std::string, std::vector<std::string>>& modeTable();
    static const std::map<std::string, std::string>& valueDefaults();

    std::string mode(const std::string& name) const;
    // False (and nothing changes) for an unknown name or value.
    bool setMode(const std::string& name, const std::string& value);
    std::string value(const std::string& name) const;
    bool setValue(const std::string& name, const std::string& value);

    std::optional<std::string> versionInfo() const;  // absent: the built-in one
    void setVersionInfo(std::optional<std::string> xml);

    size_t addUpload(std::string bytes);  // returns its number, from 1
    std::optional<std::string> upload(size_t number) const;

    // Holds a connection open: waits the given time, or less when the held
    // connections are let go (releaseHeld, reset, the site stopping). True when
    // the whole time passed.
    bool hold(double seconds);
    void releaseHeld();

    nlohmann::json describe() const;  // modes and values, for /__control/state
    void reset();

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::string> modes_;
    std::map<std::string, std::string> values_;
    std::optional<std::string> versionInfo_;
    std::vector<std::string> uploads_;
    std::mutex heldMutex_;
    std::condition_variable heldChanged_;
    unsigned long heldGeneration_ = 0;
};

}  // namespace devsite
