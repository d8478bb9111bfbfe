/*
 * The tests drive the process-wide UserDefaults store against a JSON file in a fresh temporary
 * directory. They cover typed round trips through the file, cross-type reads, registered defaults,
 * delayed and exit-time saving, and recovery from bad files. SetUp clears the store and attaches
 * it to a file that does not exist yet, so each test starts empty. TearDown detaches the store
 * before deleting the directory, so no pending save writes into it afterwards. onDisk reads back
 * exactly what synchronize wrote.
 */
#include "kit/foundation/user_defaults.h"

#include "kit/foundation/log.h"
#include "kit/foundation/run_loop.h"

#include <limits>

#include <glib.h>
#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace kit;
namespace fs = std::filesystem;

namespace {

// Reads the whole file as bytes; used both for the JSON file and for the set-aside copies.
std::string readAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Defaults : ::testing::Test {
    UserDefaults& defaults = UserDefaults::standard();
    std::string dir, file;
    void SetUp() override {
        // glib replaces the XXXXXX with a unique name, creates the directory, and returns a string
        // the caller must g_free.
        gchar* d = g_dir_make_tmp("kelva-defaults-XXXXXX", nullptr);
        dir = d;
        g_free(d);
        file = dir + "/defaults.json";
        // The reset comes first so that values, registered defaults and secret keys from an
        // earlier test are gone before the load.
        defaults.resetForTesting();
        defaults.loadFrom(file);
    }
    void TearDown() override {
        defaults.resetForTesting();
        fs::remove_all(dir);
    }
    // json::parse throws on a missing or malformed file, which fails the test.
    nlohmann::json onDisk() { return nlohmann::json::parse(readAll(file)); }
};


// Date and Data go through their one-key JSON objects and back. 1 << 40 checks that a value beyond
// 32 bits stays an integer.
TEST_F(Defaults, TypedValuesSurviveASaveAndReload) {
    const std::map<std::string, DefaultsValue> values = {
        {"string", std::string("咔咔")},
        {"empty", std::string()},
        {"integer", std::int64_t{-42}},
        {"big", std::int64_t{1} << 40},
        {"real", 2.5},
        {"flag", true},
        {"date", Date{1386000000.5}},
        {"data", Data{0, 1, 255}},
    };
    for (const auto& [key, value] : values) defaults.setObject(key, value);
    defaults.synchronize();
    // Clearing memory before the reload means each value read afterwards came from the file, not
    // from the map still in memory.
    defaults.resetForTesting();
    defaults.loadFrom(file);
    for (const auto& [key, value] : values) EXPECT_EQ(defaults.objectForKey(key), value) << key;
}

TEST_F(Defaults, TypedReadsOfStringsAndNumbers) {
    defaults.setString("level", std::string("  12abc"));
    defaults.setInteger("count", 7);
    defaults.setString("no", std::string("NO"));
    defaults.setString("yes", std::string("YES"));
    defaults.setObject("real", 3.75);
    // "  12abc" reads as 12 through the same leading-integer rule that text.h documents.
    EXPECT_EQ(defaults.integerForKey("level"), 12);  // leading-integer rule
    EXPECT_EQ(defaults.stringForKey("count"), "7");
    // 3.75 prints through the shortest real text that reads back the same.
    EXPECT_EQ(defaults.stringForKey("real"), "3.75");
    // The whole part of 3.75, truncated toward zero.
    EXPECT_EQ(defaults.integerForKey("real"), 3);
    EXPECT_DOUBLE_EQ(defaults.doubleForKey("level"), 12);
    EXPECT_FALSE(defaults.boolForKey("no"));
    EXPECT_TRUE(defaults.boolForKey("yes"));
    // Any non-zero integer reads as true.
    EXPECT_TRUE(defaults.boolForKey("count"));
    EXPECT_EQ(defaults.dateForKey("count"), std::nullopt);
}

TEST_F(Defaults, IntegerReadsOfNumbersBeyondItsRangeSaturate) {
    constexpr auto max = std::numeric_limits<std::int64_t>::max(), min = std::numeric_limits<std::int64_t>::min();
    // 9.3e18 lies just above 2^63 and -9.3e18 just below -2^63, so both saturate. -2.5 truncates
    // toward zero to -2. NaN has no nearest end and reads as 0.
    const std::pair<double, std::int64_t> cases[] = {
        {1e300, max}, {-1e300, min}, {9.3e18, max}, {-9.3e18, min}, {-2.5, -2},
        {std::numeric_limits<double>::infinity(), max}, {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const auto& [stored, read] : cases) {
        defaults.setObject("UserLevel", stored);
        EXPECT_EQ(defaults.integerForKey("UserLevel"), read) << stored;
    }
}

TEST_F(Defaults, MissingKeysAreAbsentAndWritingNoValueRemoves) {
    // An unknown key is absent to the object and string reads, and reads as 0 or false through the
    // typed ones.
    EXPECT_EQ(defaults.objectForKey("UserID"), std::nullopt);
    EXPECT_EQ(defaults.stringForKey("UserID"), std::nullopt);
    EXPECT_EQ(defaults.integerForKey("UserID"), 0);
    EXPECT_FALSE(defaults.boolForKey("UserID"));
    defaults.setString("UserID", std::string("1001"));
    defaults.setString("UserID", std::nullopt);
    EXPECT_EQ(defaults.objectForKey("UserID"), std::nullopt);
    defaults.setInteger("UserLevel", 3);
    defaults.removeObject("UserLevel");
    defaults.synchronize();
    // Neither the removed integer nor the string that was set and then cleared reaches the file.
    EXPECT_FALSE(onDisk().contains("UserLevel"));
    EXPECT_FALSE(onDisk().contains("UserID"));
}

TEST_F(Defaults, RegisteredDefaultsAnswerButAreNeverStored) {
    defaults.registerDefaults({{"UserAgent", std::string("agent")}});
    defaults.setString("firstLaunched", std::string("NO"));
    EXPECT_EQ(defaults.stringForKey("UserAgent"), "agent");
    defaults.setString("UserAgent", std::string("stored"));
    EXPECT_EQ(defaults.stringForKey("UserAgent"), "stored");
    defaults.removeObject("UserAgent");
    EXPECT_EQ(defaults.stringForKey("UserAgent"), "agent");  // back to the registered value
    defaults.synchronize();
    // The registered value never lands in the file, which holds only what was set.
    EXPECT_EQ(onDisk(), (nlohmann::json{{"firstLaunched", "NO"}}));
}

TEST_F(Defaults, ChangesReachTheFileSoonWithoutAnExplicitSave) {
    defaults.setString("firstLaunched", std::string("NO"));
    // The save is delayed by a timer, so the loop has to run for it to fire. The exists check
    // comes first because onDisk throws on a missing file.
    EXPECT_TRUE(RunLoop::runUntil([&] { return fs::exists(file) && onDisk().contains("firstLaunched"); }, 5));
    // Nothing but the file itself is left in its folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(Defaults, ChangesAreSavedAtExit) {
    // The block runs in a child process that exits with no save and no loop turn. The atexit hook
    // installed on attach must write the file, which the parent then reads.
    EXPECT_EXIT(
        {
            defaults.setString("UserName", std::string("咔咔"));
            std::exit(0);  // no loop turn, no explicit save
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(onDisk(), (nlohmann::json{{"UserName", "咔咔"}}));
}

TEST_F(Defaults, ACorruptFileIsSetAsideAndTheStoreStartsEmpty) {
    // One text is cut-off JSON and the other parses but is not an object; both must be set aside.
    for (const std::string text : {"{\"UserID\": ", "[1,2]"}) {
        defaults.resetForTesting();
        std::ofstream(file) << text;
        LogCapture log;
        defaults.loadFrom(file);
        EXPECT_EQ(defaults.objectForKey("UserID"), std::nullopt);
        // setAside logs the path whether or not the rename succeeded.
        EXPECT_TRUE(log.contains("user defaults file " + file)) << text;
        EXPECT_FALSE(fs::exists(file));
        bool setAside = false;
        for (const auto& entry : fs::directory_iterator(dir)) {
            if (entry.path().filename().string().starts_with("defaults.json.corrupt-") &&
                readAll(entry.path()) == text) {
                setAside = true;
                // Removing each copy leaves the directory as it was for the next round.
                fs::remove(entry.path());
            }
        }
        EXPECT_TRUE(setAside) << text;
    }
}

TEST_F(Defaults, AnUnreadableValueIsDroppedAloneAndTheRestKept) {
    // null, an array, an object with an unknown key, and a date whose value is not a number each
    // fail decoding on their own.
    for (const std::string bad : {"null", "[1]", "{\"x\": 1}", "{\"date\": \"soon\"}"}) {
        defaults.resetForTesting();
        std::ofstream(file) << "{\"UserID\": \"42\", \"QQFigureUrl\": " + bad + ", \"firstLaunched\": \"NO\"}";
        LogCapture log;
        defaults.loadFrom(file);
        EXPECT_EQ(defaults.stringForKey("UserID"), "42") << bad;
        EXPECT_EQ(defaults.stringForKey("firstLaunched"), "NO") << bad;
        EXPECT_EQ(defaults.objectForKey("QQFigureUrl"), std::nullopt) << bad;
        EXPECT_TRUE(log.contains("QQFigureUrl")) << bad;
        // A dropped value does not cause the file to be set aside; it stays where it is.
        EXPECT_TRUE(fs::exists(file)) << bad;
    }
}

}  // namespace
