#include <gtest/gtest.h>
#include "kit/gtk/renderer_choice.h"

namespace kit::gtk {

// GL stays off altogether only where that is known before the display opens
// (an X server without direct rendering shows only once it is open).
TEST(RendererChoice, CairoWhereGLWouldRunInSoftwareUnlessTheUserChose) {
    struct Case {
        const char* what;
        RendererFacts facts;
        std::optional<std::string> renderer;
        bool skipsGL;
    };
    const Case cases[] = {
        {"a GPU and an X server with direct rendering", {std::nullopt, false, true, false}, std::nullopt, false},
        {"no render node at all", {std::nullopt, false, false, false}, "cairo", true},
        {"Xvfb on a machine with a GPU", {std::nullopt, false, true, true}, "cairo", false},
        {"software GL forced", {std::nullopt, true, true, false}, "cairo", true},
        {"the user asked for GL", {"gl", false, false, true}, std::nullopt, false},
        {"the user asked for Vulkan", {"vulkan", true, true, false}, std::nullopt, false},
        {"an empty setting counts as none", {"", false, false, false}, "cairo", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(chooseRenderer(c.facts), c.renderer) << c.what;
        EXPECT_EQ(skipsGL(c.facts), c.skipsGL) << c.what;
    }
}

}  // namespace kit::gtk
