/*
 * Checks that SystemSound hands played IDs to a recording player installed by the fixture.
 * Numbered IDs resolve to files under sounds/, registered resources play until disposed, and
 * unknown or failed IDs produce nothing. The fixture clears the player after each test, so every
 * test starts with a fresh recording.
 */
#include "kit/ui/system_sound.h"

#include <gtest/gtest.h>

namespace kit {
namespace {

class SystemSoundTest : public ::testing::Test {
protected:
    void SetUp() override { SystemSound::setPlayer(player); }
    void TearDown() override { SystemSound::setPlayer(nullptr); }
    std::shared_ptr<SilentSoundPlayer> player = std::make_shared<SilentSoundPlayer>();
};

// Suffix match, because the leading directories of a played path depend on where resources live.
// The size check keeps the compare offset from wrapping below zero.
bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST_F(SystemSoundTest, NumberedSoundsPlayTheirResourceFiles) {
    SystemSound::play(1005);
    SystemSound::play(1105);
    ASSERT_EQ(player->played().size(), 2u);
    EXPECT_TRUE(endsWith(player->played()[0], "sounds/1005.wav"));
    EXPECT_TRUE(endsWith(player->played()[1], "sounds/1105.wav"));
}

TEST_F(SystemSoundTest, RegisteredResourceFilesPlayUntilDisposed) {
    SystemSoundID psst = SystemSound::createFromResource("psst1", "wav");
    SystemSoundID pop = SystemSound::createFromResource("pop", "wav");
    ASSERT_NE(psst, 0u);
    ASSERT_NE(pop, psst);
    SystemSound::play(psst);
    SystemSound::play(pop);
    SystemSound::dispose(psst);
    // Playing a disposed ID must add nothing, so the count below stays at 2.
    SystemSound::play(psst);
    ASSERT_EQ(player->played().size(), 2u);
    EXPECT_TRUE(endsWith(player->played()[0], "psst1.wav"));
    EXPECT_TRUE(endsWith(player->played()[1], "pop.wav"));
}

TEST_F(SystemSoundTest, MissingFilesAndUnknownIdsPlayNothing) {
    EXPECT_EQ(SystemSound::createFromResource("no-such-sound", "wav"), 0u);
    EXPECT_EQ(SystemSound::create("/nonexistent/x.wav"), 0u);
    // 0 is the failure value returned above, and none of these IDs is expected to reach the
    // player.
    for (SystemSoundID id : {0u, 1u, 999999u}) SystemSound::play(id);
    EXPECT_TRUE(player->played().empty());
}

}  // namespace
}  // namespace kit
