/*
 * Tests Config loading from layered JSON files and lookup by dotted path, with later files
 * overriding earlier ones key by key. Every failure ends the process with exit code 2 and a
 * message that names the file, and either the key or the place of the bad JSON. check() validates
 * values on top of the bundled resources/config.json and only warns about unknown keys.
 * EXPECT_EXIT runs each fatal case in a child process, so one exit does not end the others.
 */
#include "kit/foundation/config.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>
#include "kit/foundation/log.h"

using namespace kit;

namespace {
struct ConfigFiles : ::testing::Test {
    std::string dir;
    void SetUp() override {
        gchar* d = g_dir_make_tmp("kelva-config-XXXXXX", nullptr);
        dir = d;
        g_free(d);
    }
    // Removes the temporary directory through the shell, with the path in single quotes.
    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
    std::string file(const std::string& name, const std::string& text) {
        std::string path = dir + "/" + name;
        // The temporary ofstream is closed, and so flushed, before the path is returned.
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
    // Overriding hosts.mobile merges into the hosts object rather than replacing it.
    EXPECT_EQ(Config::string("hosts.www"), "w.example");  // sibling kept
    EXPECT_EQ(Config::number("device.width"), 320);
    EXPECT_TRUE(Config::boolean("device.hasRefreshControl"));
    EXPECT_EQ(Config::optionalString("hosts.none"), std::nullopt);
    // A value from setForTesting wins over the loaded files for later lookups.
    Config::setForTesting("hosts.www", "other");
    EXPECT_EQ(Config::string("hosts.www"), "other");
}

TEST_F(ConfigFiles, MissingKeyStopsNamingFileAndKey) {
    auto base = file("base.json", R"({"hosts": {"mobile": "m.example"}})");
    // The key is absent, and the message names base.json, the only file loaded.
    EXPECT_EXIT(
        {
            Config::load({base});
            Config::string("hosts.update");
        },
        ::testing::ExitedWithCode(2), "kelva: configuration .*base.json: missing or invalid key hosts.update");
}

TEST_F(ConfigFiles, WrongTypeNamesTheFileThatGaveIt) {
    auto base = file("base.json", R"({"device": {"width": 320}})");
    // base gives a valid width and user replaces it with a string, so the blame goes to user.json.
    auto user = file("user.json", R"({"device": {"width": "wide"}})");
    EXPECT_EXIT(
        {
            Config::load({base, user});
            Config::number("device.width");
        },
        ::testing::ExitedWithCode(2), "configuration .*user.json: missing or invalid key device.width");
}

// A missing file and a malformed one say which; malformed JSON gives its line and column.
TEST_F(ConfigFiles, MalformedOrMissingFileStopsSayingWhichAndWhere) {
    struct Case {
        std::string file;
        const char* message;
    };
    const Case cases[] = {
        {file("broken.json", "{\n  \"hosts\": {\n    \"mobile\": \"m\",,\n"),
         "configuration .*broken.json: malformed JSON at line 3, column 19"},
        {file("cut.json", "{\"hosts\": "), "configuration .*cut.json: malformed JSON at line 1, column 11"},
        // A number past a double's range is malformed too (placed at its end), not a crash.
        {file("huge.json", "{\"device\":\n {\"width\": 1e999}}"),
         "configuration .*huge.json: malformed JSON at line 2, column 16"},
        {file("array.json", "[1, 2]"), "configuration .*array.json: malformed: the file must hold one JSON object"},
        {dir + "/absent.json", "configuration .*absent.json: cannot read the file: No such file or directory"},
    };
    // The streamed file name shows up only when a case fails, to tell the cases apart.
    for (const auto& c : cases) EXPECT_EXIT(Config::load({c.file}), ::testing::ExitedWithCode(2), c.message) << c.file;
}

// Every value is checked when the configuration is read, naming the file that gave
// it; a misspelt key is only named in a warning.
TEST_F(ConfigFiles, EveryValueIsCheckedWhenRead) {
    // KELVA_SOURCE_DIR points the test at the configuration kept in the source tree.
    const std::string base = std::string(KELVA_SOURCE_DIR) + "/resources/config.json";
    Config::load({base});
    Config::check();  // the built-in configuration is whole

    struct Case {
        const char* user;
        const char* message;
    };
    // Each row is one user file laid over the whole base. Parentheses are escaped because the
    // expected message is a regular expression.
    const Case cases[] = {
        {R"({"device": {"width": "wide"}})", "user.json: missing or invalid key device.width \\(a whole number"},
        {R"({"device": {"width": -5}})", "user.json: missing or invalid key device.width"},
        {R"({"device": {"height": 320.5}})", "user.json: missing or invalid key device.height"},
        {R"({"device": {"hasRefreshControl": "yes"}})", "missing or invalid key device.hasRefreshControl"},
        {R"({"device": {"idiom": "watch"}})", "missing or invalid key device.idiom"},
        {R"({"device": {"scale": "x2"}})", "missing or invalid key device.scale"},
        {R"({"hosts": {"mobile": "not a host"}})", "user.json: missing or invalid key hosts.mobile"},
        {R"({"hosts": {"www": "h.com/path"}})", "missing or invalid key hosts.www"},
        {R"({"hosts": {"login": "user@h.com"}})", "missing or invalid key hosts.login"},
        {R"({"hosts": 5})", "missing or invalid key hosts.mobile \\(missing\\)"},
        {R"({"stats": {"endpoint": "ftp://h/x"}})", "missing or invalid key stats.endpoint"},
        {R"({"timing": {"tutorialPageSeconds": -1}})", "missing or invalid key timing.tutorialPageSeconds"},
        {R"({"qq": {"appId": 100371282}})", "missing or invalid key qq.appId \\(a string\\)"},
    };
    // user.json is rewritten at the same path for each case.
    for (const auto& c : cases) {
        auto user = file("user.json", c.user);
        EXPECT_EXIT(
            {
                Config::load({base, user});
                Config::check();
            },
            ::testing::ExitedWithCode(2), c.message)
            << c.user;
    }

    // A section replaced by a value is blamed on the file that did it, not on a
    // later file that gave none of its keys.
    auto replaced = file("replaced.json", R"({"hosts": 5})");
    // later.json is valid and leaves hosts alone, yet the blame stays on replaced.json.
    auto later = file("later.json", R"({"device": {"width": 400}})");
    EXPECT_EXIT(
        {
            Config::load({base, replaced, later});
            Config::check();
        },
        ::testing::ExitedWithCode(2), "configuration .*replaced.json: missing or invalid key hosts.mobile");

    // "hosts.mobile" as one name is never read: the client reads "mobile" in "hosts".
    auto user = file("user.json", R"({"device": {"widht": 400, "height": 600}, "extra": {"a": 1},
                                      "qq": {"shareEndpoint": null}, "hosts.mobile": "h.example"})");
    Config::load({base, user});
    // The capture collects the warnings that check() writes while it is alive.
    LogCapture log;
    Config::check();
    // There is one warning per unknown key, each naming user.json. The null given for
    // qq.shareEndpoint draws none.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "kelva: configuration " + user + ": unknown key device.widht (ignored)",
                               "kelva: configuration " + user + ": unknown key extra (ignored)",
                               "kelva: configuration " + user + ": unknown key hosts.mobile (ignored)",
                           }));
    // The valid key next to the misspelt one still loads.
    EXPECT_EQ(Config::number("device.height"), 600);
    // A null for an optional string reads as absent.
    EXPECT_EQ(Config::optionalString("qq.shareEndpoint"), std::nullopt);
}

}  // namespace
