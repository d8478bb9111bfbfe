// GSound is opened by the first sound, not when the player is installed.
#include <gtest/gtest.h>
#include <dlfcn.h>
#include "kit/foundation/log.h"
#include "kit/foundation/paths.h"
#include "kit/gtk/desktop_services.h"
#include "kit/ui/system_sound.h"

namespace kit::gtk {

TEST(GSoundPlayer, OpensTheLibraryOnTheFirstSoundOnly) {
    auto loaded = [] {
        void* handle = dlopen("libgsound.so.0", RTLD_LAZY | RTLD_NOLOAD);
        if (handle) dlclose(handle);
        return handle != nullptr;
    };
    ASSERT_FALSE(loaded()) << "the test program itself must not link GSound";
    installGSoundPlayer();
    EXPECT_FALSE(loaded());

    Paths::setResourcesDir(KELVA_SOURCE_DIR "/resources");
    // Plays or, with no sound server here, stays silent with a line in the log.
    SystemSoundID id = SystemSound::createFromResource("pop", "wav");
    ASSERT_NE(id, 0u);
    LogCapture log;
    SystemSound::play(id);
    SystemSound::play(id);
    EXPECT_TRUE(loaded());
    // One try at the sound server, not one per sound.
    size_t serverLines = 0;
    for (const auto& line : log.lines()) serverLines += line.find("no sound server") != std::string::npos;
    EXPECT_LE(serverLines, 1u);
}

}  // namespace kit::gtk
