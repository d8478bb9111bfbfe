#include <gtest/gtest.h>

#include <fstream>

#include "devsite/config.h"

namespace devsite {
namespace {

TEST(SiteConfig, PointsEveryHostAndServiceAtTheSiteAndKeepsTheRest) {
    std::ifstream in(defaultBaseConfig());
    auto base = nlohmann::ordered_json::parse(in);
    auto config = siteConfig(base, 4321);

    // Keeps the host loop from passing on an empty object.
    ASSERT_FALSE(base["hosts"].empty());
    for (const auto& [key, value] : config["hosts"].items()) EXPECT_EQ(value, "127.0.0.1:4321") << key;
    EXPECT_EQ(config["qq"]["apiBase"], "http://127.0.0.1:4321");
    for (const char* section : {"wechat", "sharing", "push", "stats"})
        EXPECT_EQ(config[section]["endpoint"], std::string("http://127.0.0.1:4321/sink/") + section);

    // Everything else is the base's: keys, identifiers, non-HTTP addresses.
    for (auto* c : {&config, &base}) {
        // Both sides lose the rewritten keys, so the comparison that follows covers every other
        // field.
        for (const char* section : {"wechat", "sharing", "push", "stats"}) (*c)[section].erase("endpoint");
        (*c)["qq"].erase("apiBase");
        c->erase("hosts");
    }
    EXPECT_EQ(config, base);
}

TEST(SiteConfig, AddressesKeepTheirPath) {
    // A non-HTTP scheme is left alone while an https address keeps its path and query.
    nlohmann::ordered_json base = {{"x", {{"api", "https://api.example.com/v2/call?a=1"}, {"login", "auth://qq"}}}};
    auto config = siteConfig(base, 80);
    EXPECT_EQ(config["x"]["api"], "http://127.0.0.1:80/v2/call?a=1");
    EXPECT_EQ(config["x"]["login"], "auth://qq");
}

}  // namespace
}  // namespace devsite
