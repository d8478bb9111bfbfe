#pragma once
// The model's view tree cut into layers for the presenter: real web widgets
// stand where the web views are, so whatever the tree paints before a web view
// goes in the layer below its widget, and whatever comes after in the layers above.
#include <cairo.h>
#include <memory>
#include <vector>
#include "kit/graphics/geometry.h"

namespace kit {
class View;
class WebView;
}  // namespace kit

namespace kit::gtk {

struct WebViewPlacement {
    std::shared_ptr<WebView> view;
    // Where the page's widget goes: the web view less the room its scroll view
    // has opened above the content (a pull past the top, a refresh indicator),
    // in the root's coordinates, cut to what the ancestors let show.
    Rect frame;
    // The whole web view, cut the same way; what lies in it above `frame` is
    // painted from the model (its scroll view's own subviews).
    Rect area;
};

class LayeredScene {
public:
    LayeredScene() = default;
    explicit LayeredScene(const std::shared_ptr<View>& root);

    // The visible web views in painting order.
    const std::vector<WebViewPlacement>& webViews() const { return webViews_; }
    std::size_t layerCount() const { return webViews_.size() + 1; }

    // Paints what lies between web view `layer - 1` and web view `layer`
    // (layer 0: everything before the first), web views left out.
    void paintLayer(cairo_t* cr, std::size_t layer) const;

    // Whether a touch at the point belongs to the model's views rather than to
    // a web widget (or to nothing).
    bool takesPoint(Point point) const;

    // The web view whose page a touch at the point lands on (the top-most one),
    // null when a model view or nothing is there.
    std::shared_ptr<WebView> webViewAt(Point point) const;

private:
    std::shared_ptr<View> root_;
    std::vector<WebViewPlacement> webViews_;
};

}  // namespace kit::gtk
