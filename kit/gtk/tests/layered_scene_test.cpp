// Cutting the view tree into layers around web views, without a display.
#include <gtest/gtest.h>

#include "kit/gtk/layered_scene.h"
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
        {0, 50, 10, "0 255 0 255"},   // bar below
        {0, 15, 35, "255 0 0 255"},   // root background, no badge
        {1, 15, 35, "0 0 255 255"},   // badge above
        {1, 50, 10, "0 0 0 0"},       // nothing else above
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

}  // namespace
}  // namespace kit::gtk
