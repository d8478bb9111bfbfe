// Which mouse presses continue a click (and so tap nothing more).
#include <gtest/gtest.h>

#include "kit/gtk/multi_click.h"

namespace kit::gtk {
namespace {

constexpr std::uint32_t kTime = 400;
constexpr double kDistance = 5;

TEST(MultiClickTest, OnlyAQuickPressAtTheSameSpotContinuesTheClick) {
    struct Case {
        const char* name;
        PointerPress second;
        bool continues;
    };
    const PointerPress first{10000, 100, 100};
    for (const Case& c : {
             Case{"the same spot 60 ms later (xdotool's double click)", {10060, 100, 100}, true},
             Case{"at once", {10000, 100, 100}, true},
             Case{"at the end of the double-click time", {10400, 100, 100}, true},
             Case{"after it", {10401, 100, 100}, false},
             Case{"a little off", {10060, 103, 104}, true},
             Case{"further off", {10060, 104, 104}, false},
             Case{"earlier than the first (a clock gone back)", {9000, 100, 100}, false},
         }) {
        SCOPED_TRACE(c.name);
        MultiClick clicks;
        EXPECT_FALSE(clicks.continuesClick(first, kTime, kDistance)) << "a first press always taps";
        EXPECT_EQ(clicks.continuesClick(c.second, kTime, kDistance), c.continues);
    }
}

// A triple click is one tap; a press after a pause taps again, and the time
// wrapping past its 32 bits does not break the series.
TEST(MultiClickTest, SeriesGoOnFromEachPress) {
    MultiClick clicks;
    EXPECT_FALSE(clicks.continuesClick({0xFFFFFF00u, 5, 5}, kTime, kDistance));
    EXPECT_TRUE(clicks.continuesClick({0xFFFFFF00u + 300, 5, 5}, kTime, kDistance));
    EXPECT_TRUE(clicks.continuesClick({0xFFFFFF00u + 600, 5, 5}, kTime, kDistance));
    EXPECT_FALSE(clicks.continuesClick({0xFFFFFF00u + 1100, 5, 5}, kTime, kDistance));
}

}  // namespace
}  // namespace kit::gtk
