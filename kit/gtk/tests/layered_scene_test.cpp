// Cutting the view tree into layers around web views, without a display.
#include <gtest/gtest.h>

#include "kit/gtk/layered_scene.h"
#include "kit/ui/scroll_view.h"
#include "kit/ui/web_view.h"

namespace kit::gtk {
namespace {

std::shared_ptr<View> box(Rect frame, Color color) {
    auto view = std::make_shared<View>(frame);
    view->setBackgroundColor(color);
    return view;
}

// Root 100x100 red; a green bar on top; a web view; a blue square over the web view.
struct Tree {
    std::shared_ptr<View> root = box({0, 0, 100, 100}, Color::rgb(1, 0, 0));
    std::shared_ptr<View> bar = box({0, 0, 100, 20}, Color::rgb(0, 1, 0));
    std::shared_ptr<WebView> web = WebView::make({0, 20, 100, 60});
    std::shared_ptr<View> badge = box({10, 30, 20, 20}, Color::rgb(0, 0, 1));
    Tree() {
        root->addSubview(bar);
        root->addSubview(web);
        root->addSubview(badge);
    }
};

// The colour at a point of one painted layer, as "r g b a" in 0..255.
std::string pixel(const LayeredScene& scene, std::size_t layer, int x, int y) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 100, 100);
    cairo_t* cr = cairo_create(surface);
    scene.paintLayer(cr, layer);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    auto* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    uint32_t argb = reinterpret_cast<uint32_t*>(row)[x];
    cairo_surface_destroy(surface);
    return std::to_string((argb >> 16) & 255) + " " + std::to_string((argb >> 8) & 255) + " " +
           std::to_string(argb & 255) + " " + std::to_string(argb >> 24);
}

TEST(LayeredSceneTest, ViewsAfterAWebViewGoAboveIt) {
    Tree tree;
    LayeredScene scene(tree.root);

    ASSERT_EQ(scene.webViews().size(), 1u);
    EXPECT_EQ(scene.webViews()[0].view, tree.web);
    EXPECT_EQ(scene.webViews()[0].frame, Rect(0, 20, 100, 60));
    ASSERT_EQ(scene.layerCount(), 2u);

    struct Case {
        std::size_t layer;
        int x, y;
        const char* color;
    };
    const Case cases[] = {
        {0, 50, 10, "0 255 0 255"},  // bar below
        {0, 15, 35, "255 0 0 255"},  // root background, no badge
        {1, 15, 35, "0 0 255 255"},  // badge above
        {1, 50, 10, "0 0 0 0"},      // nothing else above
    };
    for (const auto& c : cases)
        EXPECT_EQ(pixel(scene, c.layer, c.x, c.y), c.color) << "layer " << c.layer << " at " << c.x << "," << c.y;
}

TEST(LayeredSceneTest, PointsOverAWebViewBelongToItsWidget) {
    Tree tree;
    LayeredScene scene(tree.root);
    EXPECT_FALSE(scene.takesPoint({50, 60}));  // web view
    EXPECT_TRUE(scene.takesPoint({15, 35}));   // badge over the web view
    EXPECT_TRUE(scene.takesPoint({50, 10}));   // bar
}

TEST(LayeredSceneTest, HiddenAndClippedWebViews) {
    Tree tree;
    auto clip = std::make_shared<View>(Rect(0, 50, 50, 50));
    clip->setClipsToBounds(true);
    auto inner = WebView::make({0, 0, 100, 100});
    clip->addSubview(inner);
    tree.root->addSubview(clip);
    tree.web->setHidden(true);

    LayeredScene scene(tree.root);

    ASSERT_EQ(scene.webViews().size(), 1u);
    EXPECT_EQ(scene.webViews()[0].view, inner);
    EXPECT_EQ(scene.webViews()[0].frame, Rect(0, 50, 50, 50));
    EXPECT_EQ(pixel(scene, 0, 15, 35), "0 0 255 255");  // the hidden web view splits nothing
}

// A pull past the top of the page (or a refresh indicator held open) moves the
// page's widget down; what the web view holds above its content shows in the
// room left, below the widget, and belongs to the page for touches.
TEST(LayeredSceneTest, RoomOpenedAboveThePageShowsTheWebViewsOwnSubviews) {
    Tree tree;
    auto scroll = tree.web->scrollView();
    auto header = box({0, -60, 100, 60}, Color::rgb(1, 1, 0));
    scroll->addSubview(header);
    LayeredScene resting(tree.root);
    EXPECT_EQ(resting.webViews()[0].frame, Rect(0, 20, 100, 60));
    EXPECT_EQ(pixel(resting, 0, 50, 22), "255 0 0 255") << "nothing of the header at rest";

    scroll->setContentOffset({0, -25});
    LayeredScene pulled(tree.root);
    ASSERT_EQ(pulled.webViews().size(), 1u);
    EXPECT_EQ(pulled.webViews()[0].frame, Rect(0, 45, 100, 35));
    EXPECT_EQ(pulled.webViews()[0].area, Rect(0, 20, 100, 60));
    EXPECT_EQ(pixel(pulled, 0, 50, 22), "255 255 0 255") << "the header's bottom, under the bar-free top";
    EXPECT_EQ(pixel(pulled, 0, 50, 44), "255 255 0 255");
    EXPECT_EQ(pixel(pulled, 0, 50, 47), "255 0 0 255") << "the content area below is the widget's";
    EXPECT_EQ(pixel(pulled, 1, 50, 22), "0 0 0 0") << "nothing of it above the widget";
    EXPECT_EQ(pulled.webViewAt({50, 30}), tree.web);
    EXPECT_EQ(pulled.webViewAt({15, 35}), nullptr) << "the badge is the model's";
    EXPECT_EQ(pulled.webViewAt({50, 10}), nullptr);

    scroll->setContentOffset({0, -500});
    EXPECT_EQ(LayeredScene(tree.root).webViews()[0].frame.height(), 0) << "pulled past its whole height";
}

}  // namespace
}  // namespace kit::gtk
