// The stage in a real GTK window: web widgets placed at their views' frames,
// between the drawing layers.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include "kit/foundation/run_loop.h"
#include "kit/gtk/stage.h"
#include "kit/gtk/tests/stage_window_fixture.h"
#include "kit/ui/application.h"
#include "kit/ui/web_view.h"
#include "kit/ui/window.h"
#include "kit/web/webkit_web_engine.h"

namespace kit::gtk {
namespace {

// Adds suite-wide setup for the web engine, and a way to list the stage's widgets in stacking
// order.
class StageTest : public StageWindowTest {
protected:
    // Runs once before any test of the suite, so the variables are set before gtk_init and before
    // any web engine is made.
    static void SetUpTestSuite() {
        // Only when the test runs with effective user id 0.
        if (geteuid() == 0) setenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1", 1);
        setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 1);
        gtk_init();
    }
    // The drawing layers and web widgets (the screen reader's controls left out).
    std::vector<GtkWidget*> children() const {
        std::vector<GtkWidget*> result;
        // GTK's child order is the order this returns, and the order the test compares: the first
        // child is drawn beneath the later ones.
        for (GtkWidget* c = gtk_widget_get_first_child(stage->widget()); c;
             c = gtk_widget_get_next_sibling(c))
            if (gtk_widget_get_visible(c) && c != stage->accessibleControls().widget()) result.push_back(c);
        return result;
    }
};

// The bar is added after the web view, so it stacks above it: the expected order is a layer, then
// the web widget, then a layer.
TEST_F(StageTest, WebWidgetSitsAtItsFrameBetweenLayers) {
    auto web = WebView::make({0, 64, 320, 366}, std::make_unique<WebKitWebEngine>());
    window->addSubview(web);
    window->addSubview(std::make_shared<View>(Rect(0, 430, 320, 50)));  // a bar over it
    stage->sync();

    GtkWidget* widget = WebKitWebEngine::from(web->engine())->widget();
    auto order = children();
    ASSERT_EQ(order.size(), 3u);
    EXPECT_TRUE(GTK_IS_DRAWING_AREA(order[0]));
    EXPECT_EQ(order[1], widget);
    EXPECT_TRUE(GTK_IS_DRAWING_AREA(order[2]));
    graphene_rect_t placed;
    // Layout finishes after sync returns, so the bounds are polled until the widget has a height.
    RunLoop::runUntil(
        [&] { return gtk_widget_compute_bounds(widget, stage->widget(), &placed) && placed.size.height > 0; },
        10);
    EXPECT_EQ(placed.origin.y, 64);
    EXPECT_EQ(placed.size.width, 320);
    EXPECT_EQ(placed.size.height, 366);

    web->removeFromSuperview();
    // The weak pointer expiring shows that sync let go of the web view once the test dropped its
    // own reference.
    std::weak_ptr<WebView> gone = web;
    web.reset();
    stage->sync();
    EXPECT_TRUE(gone.expired());
    // With the web widget gone, only one visible child remains.
    EXPECT_EQ(children().size(), 1u);
}

}  // namespace
}  // namespace kit::gtk
