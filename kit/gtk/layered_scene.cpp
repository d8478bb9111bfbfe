#include "kit/gtk/layered_scene.h"

#include <algorithm>
#include "kit/ui/scroll_view.h"
#include "kit/ui/view.h"
#include "kit/ui/web_view.h"

namespace kit::gtk {
namespace {

bool shows(const View& view) { return !view.isHidden() && view.alpha() > 0; }

Rect intersection(const Rect& a, const Rect& b) {
    float x0 = std::max(a.minX(), b.minX()), y0 = std::max(a.minY(), b.minY());
    float x1 = std::min(a.maxX(), b.maxX()), y1 = std::min(a.maxY(), b.maxY());
    return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}

// How far the page's content has moved down inside its web view: the model's
// scroll view is pulled past its top or held open there.
float openedAtTop(WebView& web) {
    auto scroll = web.scrollView();
    if (!scroll) return 0;
    return std::clamp(-scroll->contentOffset().y, 0.f, web.bounds().height());
}

// `clip` is the part of the root that the ancestors let show, in root coordinates.
void collect(const std::shared_ptr<View>& view, const View& root, Rect clip, std::vector<WebViewPlacement>& out) {
    for (const auto& sub : view->subviews()) {
        if (!shows(*sub)) continue;
        Rect frame = sub->convertRectTo(sub->bounds(), &root);
        if (auto web = std::dynamic_pointer_cast<WebView>(sub)) {
            Rect content = frame;
            float opened = openedAtTop(*web);
            content.origin.y += opened;
            content.size.height = std::max(0.f, content.height() - opened);
            out.push_back({web, intersection(content, clip), intersection(frame, clip)});
            continue;
        }
        collect(sub, root, sub->clipsToBounds() ? intersection(frame, clip) : clip, out);
    }
}

void paintSubview(View& sub, cairo_t* cr, std::size_t layer, std::size_t& seen);

// The same walk as View::renderContents, painting a view's own content only
// while `seen` (web views passed so far) equals `layer`.
void paint(View& view, cairo_t* cr, std::size_t layer, std::size_t& seen) {
    Rect bounds = view.bounds();
    cairo_save(cr);
    cairo_translate(cr, -bounds.x(), -bounds.y());
    if (seen == layer) {
        Color background = view.backgroundColor();
        if (background.alpha > 0) {
            cairo_set_source_rgba(cr, background.red, background.green, background.blue, background.alpha);
            cairo_rectangle(cr, bounds.x(), bounds.y(), bounds.width(), bounds.height());
            cairo_fill(cr);
        }
        cairo_save(cr);
        view.drawRect(cr, bounds);
        cairo_restore(cr);
    }
    for (const auto& sub : std::vector(view.subviews())) {
        if (seen > layer) break;
        if (!shows(*sub)) continue;
        if (dynamic_cast<WebView*>(sub.get())) {
            // The web view's own subviews (a refresh indicator above the content)
            // go below its widget, where the room opened at the top lets them show.
            if (seen == layer) {
                std::size_t inside = seen;
                paintSubview(*sub, cr, layer, inside);
            }
            ++seen;
            continue;
        }
        paintSubview(*sub, cr, layer, seen);
    }
    cairo_restore(cr);
}

// One subview at its place, turned, clipped and faded as the model says.
void paintSubview(View& sub, cairo_t* cr, std::size_t layer, std::size_t& seen) {
    Rect f = sub.frame();
    Transform t = sub.transform();
    cairo_save(cr);
    cairo_translate(cr, f.midX() + t.translationX, f.midY() + t.translationY);
    if (t.rotation != 0) cairo_rotate(cr, t.rotation);
    cairo_translate(cr, -f.width() / 2, -f.height() / 2);
    if (sub.clipsToBounds()) {
        cairo_rectangle(cr, 0, 0, f.width(), f.height());
        cairo_clip(cr);
    }
    bool translucent = sub.alpha() < 1;
    if (translucent) cairo_push_group(cr);
    paint(sub, cr, layer, seen);
    if (translucent) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, sub.alpha());
    }
    cairo_restore(cr);
}

}  // namespace

LayeredScene::LayeredScene(const std::shared_ptr<View>& root) : root_(root) {
    if (root_ && shows(*root_)) collect(root_, *root_, root_->bounds(), webViews_);
}

void LayeredScene::paintLayer(cairo_t* cr, std::size_t layer) const {
    if (!root_ || !shows(*root_)) return;
    std::size_t seen = 0;
    paint(*root_, cr, layer, seen);
}

std::shared_ptr<WebView> LayeredScene::webViewAt(Point point) const {
    if (takesPoint(point)) return nullptr;
    for (auto it = webViews_.rbegin(); it != webViews_.rend(); ++it)
        if (it->area.contains(point)) return it->view;
    return nullptr;
}

bool LayeredScene::takesPoint(Point point) const {
    if (!root_) return false;
    for (auto hit = root_->hitTest(point); hit; hit = hit->superview()) {
        if (dynamic_cast<WebView*>(hit.get())) return false;
        if (hit == root_) return true;
    }
    return false;
}

}  // namespace kit::gtk
