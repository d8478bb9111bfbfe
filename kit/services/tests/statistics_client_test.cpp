// The statistics client keeps its session log in the data directory and sends
// it at start-up only when its policy allows: once a day, over Wi-Fi only.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include "kit/foundation/atomic_file.h"
#include "kit/foundation/config.h"
#include "kit/foundation/paths.h"
#include "kit/foundation/run_loop.h"
#include "tests/support/loopback_server.h"
#include "kit/services/statistics_client.h"
#include "kit/ui/application.h"

namespace {

using nlohmann::json;
// One day in seconds, used as the report interval.
constexpr double kDay = 86400;

class StatisticsClientTest : public testing::Test {
protected:
    void SetUp() override {
        // One directory per process, emptied first so a log left by an earlier run cannot change
        // what is sent.
        dataDir = testing::TempDir() + "statistics_" + std::to_string(getpid());
        std::filesystem::remove_all(dataDir);
        kit::Paths::setDataDir(dataDir);
        kit::Config::setForTesting("stats.endpoint", server.url("/report"));
    }
    void TearDown() override {
        client().resetForTesting();
        std::filesystem::remove_all(dataDir);
    }

    // A fresh process's client with the start-up settings.
    kit::StatisticsClient& client() { return kit::StatisticsClient::shared(); }
    void startProcess() {
        // Resetting first makes each call act as a fresh process over the same data directory; the
        // clock and network lambdas read the fixture's fields when called, so tests change now and
        // network between starts.
        client().resetForTesting();
        client().setClockForTesting([this] { return now; });
        client().setNetworkStatusForTesting([this] { return network; });
        client().setCrashReportEnabled(false);
        client().setChannelId("企业版");
        client().setReportInterval(kDay);
        client().setWifiOnly(true);
        client().setSessionContinueSeconds(1);
        // Shortened from the 5 s default so the wait below stays short.
        client().settings().startReportDelaySeconds = 0.2;  // the report waits for the launch
        client().startWithAppkey("a1b2c3d4e5");
        // The report, if any, and its answer.
        EXPECT_TRUE(kit::RunLoop::runUntil([this] { return !client().isSending(); }, 30));
    }
    json storedLog() {
        // The client's log writes are queued, so they are flushed before the file is read.
        kit::waitForQueuedWrites();
        std::ifstream in(client().logPath());
        return json::parse(in);
    }
    size_t reports() const { return server.requests().size(); }

    double now = 1'000'000;
    kit::NetworkStatus network = kit::NetworkStatus::ReachableViaWiFi;
    // The status the report endpoint answers with; a test sets 500 to make the report fail.
    int status = 200;
    std::string dataDir;
    kit::testing::LoopbackServer server{[this](httplib::Server& s) {
        s.Post("/report", [this](const httplib::Request&, httplib::Response& res) { res.status = status; });
    }};
};

TEST_F(StatisticsClientTest, SendsAtStartUpAtMostOnceADay) {
    startProcess();
    ASSERT_EQ(reports(), 1u);
    json report = json::parse(server.requests()[0].body);
    EXPECT_EQ(report["appkey"], "a1b2c3d4e5");
    EXPECT_EQ(report["channel"], "企业版");
    EXPECT_EQ(report["crashReport"], false);
    EXPECT_EQ(report["sessions"].size(), 1u);
    // lastSent records the clock at the successful report.
    EXPECT_EQ(storedLog()["lastSent"], now);

    // 86399 s after the last report is under the interval, so this start sends nothing.
    now += kDay - 1;
    startProcess();
    EXPECT_EQ(reports(), 1u) << "within a day of the last report";
    EXPECT_GE(storedLog()["sessions"].size(), 2u) << "the new session is logged for later";

    // Now exactly 86400 s have passed, which is enough, so the interval is inclusive; the report
    // carries all three logged sessions, including the one already sent.
    now += 1;
    startProcess();
    EXPECT_EQ(reports(), 2u);
    EXPECT_EQ(json::parse(server.requests()[1].body)["sessions"].size(), 3u);
}

TEST_F(StatisticsClientTest, WaitsForWiFiAndKeepsTheLogWhenTheReportFails) {
    struct Case {
        kit::NetworkStatus network;
        int status;
        size_t reports;
        bool sent;
    };
    for (const Case& c : {Case{kit::NetworkStatus::ReachableViaWWAN, 200, 0, false},
                          Case{kit::NetworkStatus::NotReachable, 200, 0, false},
                          Case{kit::NetworkStatus::ReachableViaWiFi, 500, 1, false}}) {
        SCOPED_TRACE(c.status);
        // SetUp and TearDown are called by hand to give each case an empty data directory; the
        // server is shared, so reports are counted as a difference.
        SetUp();
        network = c.network;
        status = c.status;
        size_t before = reports();
        startProcess();
        // Over mobile data with Wi-Fi only, or with no network, nothing is sent; over Wi-Fi a 500
        // answer means one request but lastSent stays unset, so the log waits for a later start.
        EXPECT_EQ(reports() - before, c.reports);
        EXPECT_EQ(storedLog()["lastSent"].is_number(), c.sent);
        EXPECT_EQ(storedLog()["sessions"].size(), 1u);
        TearDown();
    }
}

TEST_F(StatisticsClientTest, ALongStayInTheBackgroundStartsANewSession) {
    // With no network the start-up report never goes, so only the sessions are logged.
    network = kit::NetworkStatus::NotReachable;
    startProcess();
    auto& app = kit::Application::shared();
    app.becomeActive();
    // now moves only while in the background, so each away time is exactly what the client
    // measures; 1.0 s equals the 1 s limit and already starts a new session.
    for (double away : {0.5, 1.0, 5.0}) {
        app.enterBackground();
        now += away;
        app.enterForeground();
        app.becomeActive();
    }
    // 0.5 s continues the first session; 1 s and 5 s each start one.
    json sessions = storedLog()["sessions"];
    ASSERT_EQ(sessions.size(), 3u);
    EXPECT_TRUE(sessions[0]["end"].is_number());
    // The newest session is still open, so it has no end yet.
    EXPECT_TRUE(sessions[2]["end"].is_null());
    // The application singleton is reset here because this test drove its life cycle.
    app.resetForTesting();
}

}  // namespace
