/*
 * Records usage sessions in a JSON log in the data directory and reports them to the statistics
 * endpoint. startWithAppkey opens a session and subscribes to background and foreground
 * notifications, which close, reopen or begin sessions. mayReportNow and sendLog decide when the
 * log is posted, and a successful report drops the sessions it carried. Every step reads the log
 * through readLog and writes it through writeLog, which keep the last written record in memory
 * because the file write is only queued.
 */
#include "kit/services/statistics_client.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <nlohmann/json.hpp>
#include "kit/foundation/config.h"
#include "kit/foundation/atomic_file.h"
#include "kit/foundation/log.h"
#include "kit/foundation/notification_center.h"
#include "kit/foundation/paths.h"
#include "kit/net/url_loader.h"
#include "kit/ui/application.h"

namespace kit {
namespace {

using nlohmann::json;

// The log as this process last wrote it: the file may still be on its way to
// the disk. Only this process writes the data directory's log.
struct WrittenLog {
    std::string path;
    json record;
};

// A function-local static, so the cache exists before the first read whatever the order of
// initialisation.
std::optional<WrittenLog>& writtenLog() {
    static std::optional<WrittenLog> log;
    return log;
}

// {"lastSent": seconds or null, "sessions": [{"start": s, "end": s or null}]}
json readLog(const std::string& path) {
    // The cached record answers for its own path, so a read right after a write sees that write
    // even before the queued write has reached the file.
    if (writtenLog() && writtenLog()->path == path) return writtenLog()->record;
    std::ifstream in(path);
    // Parsing without exceptions: a missing or unreadable file yields null or a discarded value,
    // which the check below replaces with an empty log.
    json record = in ? json::parse(in, nullptr, false) : json();
    if (!record.is_object() || !record.contains("sessions") || !record["sessions"].is_array())
        record = json{{"lastSent", nullptr}, {"sessions", json::array()}};
    return record;
}

// Written off the main thread: the launch does not wait for the disk.
void writeLog(const std::string& path, const json& record) {
    // The cache is updated before the write is queued, so later reads never see an older file.
    writtenLog() = WrittenLog{path, record};
    writeFileAtomicallyLater(path, record.dump(), FileAccess::Shared);
}

}  // namespace

StatisticsClient& StatisticsClient::shared() {
    static StatisticsClient client;
    return client;
}

std::string StatisticsClient::logPath() const { return Paths::dataDir() + "/statistics.json"; }

double StatisticsClient::now() const {
    if (clock_) return clock_();
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void StatisticsClient::startWithAppkey(const std::string& appKey) {
    // A second call changes nothing, neither the key nor the session list.
    if (started_) return;
    started_ = true;
    appKey_ = appKey;
    json record = readLog(logPath());
    // Each start opens a session with no end; entering the background fills the end in.
    record["sessions"].push_back({{"start", now()}, {"end", nullptr}});
    writeLog(logPath(), record);

    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(this, kApplicationDidEnterBackgroundNotification,
                       [this](const Notification&) { didEnterBackground(); });
    center.addObserver(this, kApplicationWillEnterForegroundNotification,
                       [this](const Notification&) { willEnterForeground(); });

    // With a delay of zero or less the check runs at once; otherwise it waits for the timer.
    if (settings_.startReportDelaySeconds <= 0) {
        if (mayReportNow()) sendLog();
        return;
    }
    reportTimer_ = after(settings_.startReportDelaySeconds, [this] {
        reportTimer_.reset();
        // started_ is checked again because a reset may come before the timer fires.
        if (started_ && mayReportNow()) sendLog();
    });
}

bool StatisticsClient::mayReportNow() {
    json record = readLog(logPath());
    // For example, with a reportIntervalSeconds of 3600, a report last sent at 1000 s is still too
    // recent at 2000 s; a log never sent has a null lastSent and passes.
    if (record["lastSent"].is_number() && now() - record["lastSent"].get<double>() < settings_.reportIntervalSeconds)
        return false;
    if (settings_.wifiOnly) {
        NetworkStatus status =
            networkStatus_ ? networkStatus_() : Reachability::forInternetConnection()->currentReachabilityStatus();
        if (status != NetworkStatus::ReachableViaWiFi) return false;
    }
    return true;
}

void StatisticsClient::sendLog() {
    // Only one report travels at a time; a call made while one is out does nothing.
    if (sending_) return;
    json record = readLog(logPath());
    // The number of sessions this report carries; only these are dropped once it is accepted.
    const size_t sent = record["sessions"].size();
    json report = {{"appkey", appKey_},
                   {"channel", settings_.channelId},
                   {"crashReport", settings_.crashReportEnabled},
                   {"sessions", record["sessions"]}};
    URLRequest request;
    request.url = Config::string("stats.endpoint");
    request.method = "POST";
    // Invalid UTF-8 in strings is replaced rather than making the dump throw.
    request.body = report.dump(-1, ' ', false, json::error_handler_t::replace);
    request.timeoutSeconds = 30;
    request.setValue("application/json", "Content-Type");
    sending_ = true;
    URLLoader::sendAsynchronous(request, [this, sent](const URLResult& result) {
        sending_ = false;
        // Accepted only for a 2xx status; anything else keeps the log for the next report.
        bool ok = !result.error && result.response && result.response->statusCode / 100 == 2;
        if (settings_.logEnabled || !ok)
            log("statistics: report %@", ok ? std::string("sent") : std::string("failed, kept for later"));
        if (!ok) return;
        // Sessions that began while the report was on its way stay for the next one.
        json current = readLog(logPath());
        auto& sessions = current["sessions"];
        json rest = json::array();
        for (size_t i = sent; i < sessions.size(); ++i) rest.push_back(sessions[i]);
        // A session still open when it was sent is kept with its start so that its end is recorded
        // later: [A closed, B open] with sent 2 leaves [B open], followed by any session started
        // since.
        if (sent > 0 && sessions.size() >= sent && sessions[sent - 1]["end"].is_null())
            rest.insert(rest.begin(), json{{"start", sessions[sent - 1]["start"]}, {"end", nullptr}});
        current["sessions"] = rest;
        current["lastSent"] = now();
        writeLog(logPath(), current);
    });
}

void StatisticsClient::didEnterBackground() {
    if (!started_) return;
    // Remembered so that willEnterForeground can measure the length of the absence.
    backgroundSince_ = now();
    json record = readLog(logPath());
    // Closes the latest session at the moment of backgrounding; an empty list is left as it is.
    if (!record["sessions"].empty()) record["sessions"].back()["end"] = backgroundSince_;
    writeLog(logPath(), record);
}

void StatisticsClient::willEnterForeground() {
    // A negative backgroundSince_ means no background time is on record, as for a foreground
    // notice with no background one before it.
    if (!started_ || backgroundSince_ < 0) return;
    json record = readLog(logPath());
    // For example, with a sessionContinueSeconds of 30, coming back after 10 s reopens the last
    // session, while coming back after 40 s starts a new one.
    if (now() - backgroundSince_ >= settings_.sessionContinueSeconds || record["sessions"].empty())
        record["sessions"].push_back({{"start", now()}, {"end", nullptr}});
    else record["sessions"].back()["end"] = nullptr;  // a short absence continues the session
    backgroundSince_ = -1;
    writeLog(logPath(), record);
}

void StatisticsClient::resetForTesting() {
    // The observers and the timer hold this pointer, so they are dropped before the object is
    // reset.
    NotificationCenter::defaultCenter().removeObserver(this);
    if (reportTimer_) reportTimer_->invalidate();
    *this = StatisticsClient{};
    // As a new process finds it: what was written is on the disk.
    waitForQueuedWrites();
    // The cache is cleared only after the queued writes have finished, so the next read goes to
    // the file.
    writtenLog().reset();
}

}  // namespace kit
