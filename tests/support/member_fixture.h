#pragma once
// The local site in process, the client's configuration pointing at it, a scratch
// data directory, and fresh session values for every test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <nlohmann/json.hpp>
#include "member/RVQUser.h"
#include "member/session_values.h"
#include "kit/foundation/config.h"
#include "kit/foundation/paths.h"
#include "kit/foundation/run_loop.h"
#include "kit/foundation/text.h"
#include "kit/foundation/user_defaults.h"
#include "kit/ui/application.h"
#include "tests/support/local_site_fixture.h"

class MemberSiteTest : public LocalSiteTest<> {
public:
    static constexpr double kLoginWaitSeconds = 2;

    static void SetUpTestSuite() {
        // Never the developer's keyring: secrets and the device identifier stay in memory.
        setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kelva-test-bus", 1);
        LocalSiteTest::SetUpTestSuite();
    }

    void SetUp() override {
        LocalSiteTest::SetUp();
        std::string host = "127.0.0.1:" + std::to_string(port_);
        kit::Config::setForTesting("hosts.mobile", host);
        kit::Config::setForTesting("hosts.login", host);
        kit::Config::setForTesting("qq.apiBase", "http://" + host);
        kit::Config::setForTesting("qq.appId", "100371282");
        kit::Config::setForTesting("qq.redirectUri", "auth://www.qq.com");
        // A site that never answers the login post costs this, not the client's 10 s.
        kit::Config::setNumberForTesting("timing.loginWaitSeconds", kLoginWaitSeconds);
        dataDir_ = std::filesystem::temp_directory_path() / ("kelva-member-" + kit::makeUUID());
        std::filesystem::create_directories(dataDir_);
        kit::Paths::setDataDir(dataDir_.string());
        kit::Paths::setResourcesDir(std::string(KELVA_SOURCE_DIR) + "/resources");
        kit::UserDefaults::standard().resetForTesting();
        RVQUser::keepSecretsInKeychain();
        kit::Application::shared().resetForTesting();
        gUserID = gUserName = gUserImg = "";
        gDeviceID = "iphone";
        gUserLevel = gMsgCount = 0;
        gIsLogin = false;
    }
    void TearDown() override {
        kit::RunLoop::runFor(0.05);
        kit::Application::shared().resetForTesting();
        std::error_code ignored;
        std::filesystem::remove_all(dataDir_, ignored);
    }

    devsite::State& site() { return site_->state(); }
    nlohmann::ordered_json requests(const std::string& path) { return site_->recorder().entries(path); }
    // The exact bytes of the n-th recorded request to `path`.
    std::string recordedBody(const std::string& path, size_t n = 0) {
        auto all = requests(path);
        if (all.size() <= n) return "<no request>";
        return kit::base64Decode(all.at(n)["body"].get<std::string>()).value_or("<bad base64>");
    }

    std::filesystem::path dataDir_;
};
