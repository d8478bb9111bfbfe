#include "kit/foundation/config.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <fstream>

using namespace kit;

namespace {
struct ConfigFiles : ::testing::Test {
    std::string dir;
    void SetUp() override {
        gchar* d = g_dir_make_tmp("kelva-config-XXXXXX", nullptr);
        dir = d;
        g_free(d);
    }
    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
    std::string file(const std::string& name, const std::string& text) {
        std::string path = dir + "/" + name;
        std::ofstream(path) << text;
        return path;
    }
};

TEST_F(ConfigFiles, LaterFilesOverrideKeyByKey) {
    auto base = file("base.json", R"({"hosts": {"mobile": "m.example", "www": "w.example"},
                                      "device": {"width": 320, "hasRefreshControl": true}})");
    auto user = file("user.json", R"({"hosts": {"mobile": "127.0.0.1:8080"}})");
    Config::load({base, user});
    EXPECT_EQ(Config::string("hosts.mobile"), "127.0.0.1:8080");
    EXPECT_EQ(Config::string("hosts.www"), "w.example");  // sibling kept
    EXPECT_EQ(Config::number("device.width"), 320);
    EXPECT_TRUE(Config::boolean("device.hasRefreshControl"));
    EXPECT_EQ(Config::optionalString("hosts.none"), std::nullopt);
    Config::setForTesting("hosts.www", "other");
    EXPECT_EQ(Config::string("hosts.www"), "other");
}

TEST_F(ConfigFiles, MissingKeyStopsNamingFileAndKey) {
    auto base = file("base.json", R"({"hosts": {"mobile": "m.example"}})");
    EXPECT_EXIT(
        {
            Config::load({base});
            Config::string("hosts.update");
        },
        ::testing::ExitedWithCode(2), "kelva: configuration .*base.json: missing or invalid key hosts.update");
}

TEST_F(ConfigFiles, WrongTypeNamesTheFileThatGaveIt) {
    auto base = file("base.json", R"({"device": {"width": 320}})");
    auto user = file("user.json", R"({"device": {"width": "wide"}})");
    EXPECT_EXIT(
        {
            Config::load({base, user});
            Config::number("device.width");
        },
        ::testing::ExitedWithCode(2), "configuration .*user.json: missing or invalid key device.width");
}

TEST_F(ConfigFiles, MalformedOrMissingFileStops) {
    auto broken = file("broken.json", R"({"hosts": )");
    auto array = file("array.json", "[1, 2]");
    EXPECT_EXIT(Config::load({broken}), ::testing::ExitedWithCode(2), "configuration .*broken.json");
    EXPECT_EXIT(Config::load({array}), ::testing::ExitedWithCode(2), "configuration .*array.json");
    EXPECT_EXIT(Config::load({dir + "/absent.json"}), ::testing::ExitedWithCode(2), "configuration .*absent.json");
}

}  // namespace
