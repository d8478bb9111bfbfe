#pragma once
// The local site in process for a suite of tests: started once on a free loopback
// port, its state and record cleared before every test. `Base` is the fixture the
// suite builds on (gtest's own by default).
#include <gtest/gtest.h>

#include <string>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include "devsite/recorder.h"
#include "devsite/site.h"
#include "devsite/state.h"

template <class Base = ::testing::Test>
class LocalSiteTest : public Base {
public:
    static void SetUpTestSuite() {
        site_ = new devsite::Site();
        port_ = site_->start(0);
        ASSERT_GT(port_, 0);
    }
    static void TearDownTestSuite() {
        site_->stop();
        delete site_;
        site_ = nullptr;
    }

protected:
    void SetUp() override {
        Base::SetUp();
        site_->state().reset();
        site_->recorder().clear();
    }

    static std::string base() { return "http://127.0.0.1:" + std::to_string(port_); }

    // What the share sink and the WeChat endpoint received, decoded by the site;
    // an empty list when the site does not answer.
    static nlohmann::json shares() {
        httplib::Client client("127.0.0.1", port_);
        auto res = client.Get("/__control/shares");
        return res ? nlohmann::json::parse(res->body) : nlohmann::json::array();
    }

    static inline devsite::Site* site_ = nullptr;
    static inline int port_ = 0;
};
