/*
 * Tests writeFileAtomically and its queued form, each test in a fresh temporary directory. The
 * tests cover whole-file replacement with parent folders made on demand, owner-only permissions
 * unless the file is Shared, failures that keep the old state, and queued writes landing in order.
 * names() lists everything under the directory, so any leftover temporary file would break the
 * expected lists.
 */
#include "kit/foundation/atomic_file.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace kit;
namespace fs = std::filesystem;

namespace {

struct AtomicFile : ::testing::Test {
    std::string dir;
    void SetUp() override {
        // g_dir_make_tmp fills in the XXXXXX with a unique suffix and creates the folder. The
        // returned string is freed with g_free after it is copied.
        gchar* d = g_dir_make_tmp("kelva-atomic-XXXXXX", nullptr);
        dir = d;
        g_free(d);
    }
    void TearDown() override { fs::remove_all(dir); }

    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(dir))
            found.push_back(fs::relative(entry.path(), dir).string());
        std::sort(found.begin(), found.end());
        return found;
    }
};

TEST_F(AtomicFile, WritesAndReplacesWholeFilesLeavingNothingElse) {
    const std::string path = dir + "/made/on/demand.bin";
    // The explicit length of 16 keeps the embedded NUL byte, which a plain literal would stop at.
    const std::string bytes("first\0with a NUL", 16);
    ASSERT_TRUE(writeFileAtomically(path, bytes));
    EXPECT_EQ(read(path), bytes);

    ASSERT_TRUE(writeFileAtomically(path, "second"));
    EXPECT_EQ(read(path), "second");
    ASSERT_TRUE(writeFileAtomically(path, ""));
    EXPECT_EQ(read(path), "");
    // After three replacements, only the folders made on demand and the file itself remain, with
    // no temporary file.
    EXPECT_EQ(names(), (std::vector<std::string>{"made", "made/on", "made/on/demand.bin"}));
}

TEST_F(AtomicFile, OwnerOnlyUnlessShared) {
    // Under umask 022 a plain file would get 0644. An owner-only result for secret therefore comes
    // from the writer, not from the umask.
    const mode_t previous = ::umask(022);
    ASSERT_TRUE(writeFileAtomically(dir + "/secret", "s"));
    ASSERT_TRUE(writeFileAtomically(dir + "/picture", "p", FileAccess::Shared));
    ::umask(previous);
    EXPECT_EQ(fs::status(dir + "/secret").permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(dir + "/picture").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
}

TEST_F(AtomicFile, AFailedWriteLeavesTheOldStateAndNoTemporaryFile) {
    // A folder where the file should go: the rename fails, whoever runs the test.
    fs::create_directory(dir + "/taken");
    std::ofstream(dir + "/taken/inside") << "kept";
    // The write fails because a directory already stands at the target path.
    EXPECT_FALSE(writeFileAtomically(dir + "/taken", "new"));
    EXPECT_EQ(read(dir + "/taken/inside"), "kept");
    EXPECT_EQ(names(), (std::vector<std::string>{"taken", "taken/inside"}));
}

TEST_F(AtomicFile, QueuedWritesLandInTheirOrderAndAFailureStopsNone) {
    fs::create_directory(dir + "/taken");  // a folder where a file should go: that write fails
    for (int i = 0; i < 50; ++i) {
        writeFileAtomicallyLater(dir + "/log", "version " + std::to_string(i), FileAccess::Shared);
        // The failing write is queued between successful ones, to show that the later writes still
        // land.
        if (i == 10) writeFileAtomicallyLater(dir + "/taken", "lost");
        if (i == 20) writeFileAtomicallyLater(dir + "/other", "other");
    }
    waitForQueuedWrites();
    // All fifty writes go to the same path in order, so the last one queued wins.
    EXPECT_EQ(read(dir + "/log"), "version 49");
    EXPECT_EQ(read(dir + "/other"), "other");
    EXPECT_EQ(names(), (std::vector<std::string>{"log", "other", "taken"}));
    // other was queued without an access argument and comes out owner-only.
    EXPECT_EQ(fs::status(dir + "/other").permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

}  // namespace
