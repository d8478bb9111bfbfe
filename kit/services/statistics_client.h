#pragma once
// The usage-statistics client: started once with an application key after its
// settings are made. It keeps a log of sessions in the data directory
// (<data>/statistics.json) and sends it to "stats.endpoint" only as its policy says:
// at start-up, at most once per report interval, and (with Wi-Fi only) only over
// Wi-Fi. A return after at least the session interval in the background starts a
// new session. No page views or events are reported.
#include <functional>
#include <memory>
#include <string>
#include "kit/foundation/run_loop.h"
#include "kit/net/reachability.h"

namespace kit {

struct StatisticsSettings {
    bool crashReportEnabled = true;
    std::string channelId = "App Store";
    double reportIntervalSeconds = 86400;  // sent at start-up when this long has passed
    bool logEnabled = false;
    bool wifiOnly = false;
    double sessionContinueSeconds = 30;  // a shorter stay in the background continues the session
    // The start-up report waits this long, so it does not compete with the
    // first page for the network, the main thread and memory (its TLS stack).
    double startReportDelaySeconds = 5;
};

class StatisticsClient {
public:
    static StatisticsClient& shared();

    StatisticsSettings& settings() { return settings_; }
    void setCrashReportEnabled(bool value) { settings_.crashReportEnabled = value; }
    void setChannelId(const std::string& value) { settings_.channelId = value; }
    void setReportInterval(double seconds) { settings_.reportIntervalSeconds = seconds; }
    void setLogEnabled(bool value) { settings_.logEnabled = value; }
    void setWifiOnly(bool value) { settings_.wifiOnly = value; }
    void setSessionContinueSeconds(double seconds) { settings_.sessionContinueSeconds = seconds; }

    // Once per process: opens a session and sends the log when the policy allows.
    void startWithAppkey(const std::string& appKey);
    bool isStarted() const { return started_; }
    bool isSending() const { return sending_ || reportTimer_ != nullptr; }  // a report is due or on its way
    const std::string& appKey() const { return appKey_; }

    // Life cycle, heard from the application's notifications once started.
    void didEnterBackground();
    void willEnterForeground();

    std::string logPath() const;

    // Tests: the clock (seconds since 1970), the network status, and a fresh client.
    void setClockForTesting(std::function<double()> clock) { clock_ = std::move(clock); }
    void setNetworkStatusForTesting(std::function<NetworkStatus()> status) { networkStatus_ = std::move(status); }
    void resetForTesting();

private:
    double now() const;
    bool mayReportNow();
    void sendLog();

    StatisticsSettings settings_;
    std::string appKey_;
    bool started_ = false;
    bool sending_ = false;
    double backgroundSince_ = -1;
    std::function<double()> clock_;
    std::function<NetworkStatus()> networkStatus_;
    std::shared_ptr<Timer> reportTimer_;
};

}  // namespace kit
