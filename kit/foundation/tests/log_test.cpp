#include "kit/foundation/log.h"

#include <gtest/gtest.h>

using namespace kit;

namespace {

// What the log received for one entry.
std::vector<std::string> logged(const std::function<void()>& write) {
    LogCapture capture;
    write();
    return capture.lines();
}

}  // namespace

// Text from the network reaches the log through values: each entry stays one
// line, whatever the value holds.
TEST(Log, EveryEntryIsOneLine) {
    struct Case {
        std::string value;
        std::string entry;
    };
    const Case cases[] = {
        {"plain", "failed: plain"},
        {"two\nlines", "failed: two\\nlines"},
        {"crlf\r\nend", "failed: crlf\\r\\nend"},
        {"tab\there", "failed: tab\\there"},
        {"\x1b[31mred", "failed: \\x1b[31mred"},
        {std::string("nul\0byte", 8), "failed: nul\\x00byte"},
        {"del\x7f", "failed: del\\x7f"},
        {"咔咔 \\n stays", "failed: 咔咔 \\n stays"},
    };
    for (const auto& c : cases) {
        auto lines = logged([&] { log("failed: %@", c.value); });
        ASSERT_EQ(lines.size(), 1u) << c.entry;
        EXPECT_EQ(lines[0], c.entry);
    }
}

TEST(Log, LongValuesAreCutAndSaySo) {
    // A 300 KB error text, and a data address of the same size between short values.
    const std::string huge(300 * 1024, 'x');
    auto lines = logged([&] { log("load of %@ failed: %@ (%d)", "data:text/html," + huge, "refused", 7); });
    ASSERT_EQ(lines.size(), 1u);
    const std::string& entry = lines[0];
    EXPECT_LT(entry.size(), logValueLimit + 100);
    EXPECT_EQ(entry.rfind("load of data:text/html,xxx", 0), 0u);
    EXPECT_NE(entry.find("... (" + std::to_string(huge.size() + 15 - logValueLimit) + " bytes cut) failed: refused (7)"),
              std::string::npos)
        << entry.substr(entry.size() - 80);

    // A long value with line breaks is cut and still one line.
    auto broken = logged([&] { log("%@", std::string(2 * logValueLimit, '\n')); });
    ASSERT_EQ(broken.size(), 1u);
    EXPECT_EQ(broken[0].find('\n'), std::string::npos);

    // A whole line given as it is is cut too.
    auto line = logged([&] { logLine(huge); });
    ASSERT_EQ(line.size(), 1u);
    EXPECT_LT(line[0].size(), logLineLimit + 100);
}

TEST(Log, CutsNeverSplitACharacter) {
    // 3-byte characters: the limit falls inside one.
    std::string text;
    while (text.size() <= logValueLimit) text += "咔";
    std::string form = logForm(text, logValueLimit);
    std::string kept = form.substr(0, form.find("..."));
    EXPECT_EQ(kept.size() % 3, 0u);
    EXPECT_LE(kept.size(), logValueLimit);
    EXPECT_EQ(text.rfind(kept, 0), 0u);
}
