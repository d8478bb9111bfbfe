/*
 * Tests Paths: a data directory set at run time, with Documents and tmp created inside it when
 * asked for, and resource lookup that uses KELVA_RESOURCES_DIR when it is set and the source tree
 * otherwise.
 */
#include "kit/foundation/paths.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>

using namespace kit;
namespace fs = std::filesystem;

TEST(PathsTest, DocumentsAndTemporaryLiveInTheDataDirAndAreMadeOnDemand) {
    gchar* d = g_dir_make_tmp("kelva-paths-XXXXXX", nullptr);
    // The data folder does not exist yet, which shows that the folders are made when asked for.
    std::string dir = std::string(d) + "/data";
    g_free(d);
    Paths::setDataDir(dir);
    EXPECT_EQ(Paths::dataDir(), dir);
    EXPECT_EQ(Paths::documentsDir(), dir + "/Documents");
    EXPECT_EQ(Paths::temporaryDir(), dir + "/tmp");
    EXPECT_TRUE(fs::is_directory(dir + "/Documents"));
    EXPECT_TRUE(fs::is_directory(dir + "/tmp"));
    // Removes the whole temporary parent, not only data.
    fs::remove_all(fs::path(dir).parent_path());
}

TEST(PathsTest, ResourcesFromTheEnvironmentElseTheSourceTree) {
    EXPECT_FALSE(Paths::resourcePath("config", "json").empty());  // the source tree's resources
    // A full file name and a name with a separate extension find the same file.
    EXPECT_EQ(Paths::resourcePath("config.json"), Paths::resourcePath("config", "json"));
    EXPECT_EQ(Paths::resourcePath("no-such-resource", "png"), "");
    g_setenv("KELVA_RESOURCES_DIR", "/nonexistent-kelva", TRUE);
    EXPECT_EQ(Paths::resourcesDir(), "/nonexistent-kelva");
    // With the variable set, the source tree is not searched, and the lookup comes back empty.
    EXPECT_EQ(Paths::resourcePath("config", "json"), "");
    g_unsetenv("KELVA_RESOURCES_DIR");
}
