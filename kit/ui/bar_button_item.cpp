/*
 * Builds navigation bar items through three factories and turns an item into a view when the bar
 * asks for one. view() returns a custom view unchanged. Otherwise it builds one Button the first
 * time, caches it in textButton_, and returns that same button on later calls. The button shows
 * the camera glyph for the Camera system item and the title, both in the item colour and faded to
 * alpha 0.4 while highlighted. A tap that ends inside runs whatever action the item holds at that
 * moment, so setAction after view() still takes effect.
 */
#include "kit/ui/bar_button_item.h"

#include <cairo.h>
#include <cmath>
#include "kit/graphics/image_context.h"
#include "kit/ui/button.h"

namespace kit {
namespace {

const Color kItemColor = Color::rgb(0, 0.478f, 1);

// A camera: a rounded body with a bump on top and a round lens, in outline.
ImagePtr cameraGlyph(const Color& color) {
    // The canvas is 26 by 20; every coordinate below lies within it.
    ImageContext context({26, 20}, 2);
    context.context().draw([&](cairo_t* cr) {
        cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
        cairo_set_line_width(cr, 1.6);
        // Starting a new sub path keeps the first arc from being joined by a line to an earlier
        // current point.
        cairo_new_sub_path(cr);
        const double x = 1.5, y = 5, w = 23, h = 13.5, r = 2.5;
        // Four quarter arcs of radius 2.5 make a rounded rectangle from (1.5, 5) to (24.5, 18.5).
        // Cairo joins each arc to the previous one with a straight edge.
        cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
        cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
        cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
        cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
        cairo_close_path(cr);
        // The bump is an open trapezoid sitting on the body's top edge at y 5. It is stroked
        // together with the body, so both share the 1.6 line width.
        cairo_move_to(cr, 8.5, 5);
        cairo_line_to(cr, 10.5, 1.8);
        cairo_line_to(cr, 15.5, 1.8);
        cairo_line_to(cr, 17.5, 5);
        cairo_stroke(cr);
        // The stroke clears the path, so the lens starts on its own. Its centre (13, 11.5) is near
        // the body's centre of (13, 11.75).
        cairo_arc(cr, 13, 11.5, 4.2, 0, 2 * M_PI);
        cairo_stroke(cr);
    });
    return context.image();
}

}  // namespace

std::shared_ptr<BarButtonItem> BarButtonItem::withSystemItem(BarButtonSystemItem systemItem, Action action) {
    // The item must be owned by a shared_ptr, or weak_from_this in view() would come back empty
    // and taps would do nothing.
    auto item = std::make_shared<BarButtonItem>();
    item->systemItem_ = systemItem;
    item->action_ = std::move(action);
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withCustomView(const std::shared_ptr<View>& view) {
    auto item = std::make_shared<BarButtonItem>();
    item->customView_ = view;
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withTitle(const std::string& title, Action action) {
    auto item = std::make_shared<BarButtonItem>();
    item->title_ = title;
    item->action_ = std::move(action);
    return item;
}

std::shared_ptr<View> BarButtonItem::view() {
    if (customView_) return customView_;
    // The button is built once, and it takes title_ as it is at that moment.
    if (!textButton_) {
        auto button = std::make_shared<Button>();
        if (systemItem_ == BarButtonSystemItem::Camera) {
            button->setImage(cameraGlyph(kItemColor));
            // Because an explicit highlighted image is set, Button draws this faded glyph as it is
            // and does not dim it again.
            button->setImage(cameraGlyph(Color::rgb(0, 0.478f, 1, 0.4f)), ControlStateHighlighted);
        }
        // A system item has no title, so this stores nullopt for the normal state and the button
        // shows only the image.
        button->setTitle(title_);
        button->setTitleFont(Font::systemFont(16));
        button->setTitleColor(kItemColor);
        button->setTitleColor(Color::rgb(0, 0.478f, 1, 0.4f), ControlStateHighlighted);
        button->setContentEdgeInsets({0, 6, 0, 6});
        // The item owns the button and the button owns this handler, so a strong capture would
        // make a cycle that keeps both alive.
        std::weak_ptr<BarButtonItem> weak = weak_from_this();
        button->addTarget(ControlEventTouchUpInside, [weak] {
            if (auto item = weak.lock(); item && item->action_) item->action_();
        });
        button->sizeToFit();
        textButton_ = button;
    }
    return textButton_;
}

}  // namespace kit
