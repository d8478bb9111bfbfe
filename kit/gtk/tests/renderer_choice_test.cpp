#include <gtest/gtest.h>
#include "kit/gtk/renderer_choice.h"

namespace kit::gtk {

TEST(RendererChoice, CairoWhereGLWouldRunInSoftwareUnlessTheUserChose) {
    struct Case {
        const char* what;
        RendererFacts facts;
        std::optional<std::string> renderer;
    };
    const Case cases[] = {
        {"a GPU and an X server with direct rendering", {std::nullopt, false, true, false}, std::nullopt},
        {"no render node at all", {std::nullopt, false, false, false}, "cairo"},
        {"Xvfb on a machine with a GPU", {std::nullopt, false, true, true}, "cairo"},
        {"software GL forced", {std::nullopt, true, true, false}, "cairo"},
        {"the user asked for GL", {"gl", false, false, true}, std::nullopt},
        {"the user asked for Vulkan", {"vulkan", true, true, false}, std::nullopt},
        {"an empty setting counts as none", {"", false, false, false}, "cairo"},
    };
    for (const auto& c : cases) EXPECT_EQ(chooseRenderer(c.facts), c.renderer) << c.what;
}

}  // namespace kit::gtk
