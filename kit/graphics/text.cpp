#include "kit/graphics/text.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <mutex>
#include "kit/foundation/log.h"
#include "kit/foundation/paths.h"

namespace kit {
namespace {

// Our font aliases, loaded once per process before the first font map is made.
void loadFontAliases() {
    static std::once_flag once;
    std::call_once(once, [] {
        std::string path = Paths::resourcesDir() + "/fonts/fonts.conf";
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) {
            log("fonts: no font aliases at %@", path);
            return;
        }
        if (!FcConfigParseAndLoad(FcConfigGetCurrent(), reinterpret_cast<const FcChar8*>(path.c_str()), FcTrue))
            log("fonts: could not load font aliases from %@", path);
    });
}

// Pango font maps are not shared between threads; each thread gets its own,
// made after the aliases are in place.
PangoContext* textContext() {
    thread_local PangoContext* context = [] {
        loadFontAliases();
        PangoFontMap* map = pango_cairo_font_map_new();
        PangoContext* c = pango_font_map_create_context(map);
        g_object_unref(map);
        pango_context_set_language(c, pango_language_from_string("zh-cn"));
        // Unhinted metrics: a text measures the same wherever it is drawn.
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        pango_cairo_context_set_font_options(c, options);
        cairo_font_options_destroy(options);
        return c;
    }();
    return context;
}

int pangoLength(float points) {
    double units = double(points) * PANGO_SCALE;
    return units >= INT_MAX / 2 ? -1 : std::max(0, int(units));
}

thread_local unsigned long layoutsMade = 0;

}  // namespace

struct TextLayout::Layout {
    PangoLayout* layout;
    float width = 0, height = 0;   // of the lines that count
    ~Layout() { g_object_unref(layout); }
};

namespace {

using Layout = TextLayout::Layout;

std::unique_ptr<Layout> makeLayout(std::string_view text, const Font& font, Size within, LineBreak lineBreak,
                                   int numberOfLines, TextAlignment alignment) {
    ++layoutsMade;
    auto result = std::make_unique<Layout>();
    result->layout = pango_layout_new(textContext());
    PangoLayout* layout = result->layout;
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, font.name.c_str());
    pango_font_description_set_absolute_size(description, std::max(font.size, 0.f) * PANGO_SCALE);
    pango_font_description_set_weight(description, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_layout_set_font_description(layout, description);
    pango_font_description_free(description);
    pango_layout_set_text(layout, text.data(), int(text.size()));

    pango_layout_set_width(layout, pangoLength(within.width));
    pango_layout_set_wrap(layout, lineBreak == LineBreak::CharWrap ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
    PangoEllipsizeMode ellipsize = PANGO_ELLIPSIZE_NONE;
    if (lineBreak == LineBreak::TruncateHead) ellipsize = PANGO_ELLIPSIZE_START;
    if (lineBreak == LineBreak::TruncateMiddle) ellipsize = PANGO_ELLIPSIZE_MIDDLE;
    if (lineBreak == LineBreak::TruncateTail) ellipsize = PANGO_ELLIPSIZE_END;
    pango_layout_set_ellipsize(layout, ellipsize);
    if (ellipsize != PANGO_ELLIPSIZE_NONE) {
        // Pango shortens the last line that fits: a line count, or a height.
        int height = pangoLength(within.height);
        pango_layout_set_height(layout, numberOfLines > 0 ? -numberOfLines : height < 0 ? INT_MAX : height);
    }
    pango_layout_set_alignment(layout, alignment == TextAlignment::Center  ? PANGO_ALIGN_CENTER
                                       : alignment == TextAlignment::Right ? PANGO_ALIGN_RIGHT
                                                                           : PANGO_ALIGN_LEFT);

    // The lines that count: as many as asked for, whole lines within the height, at least one.
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    int lines = 0;
    double width = 0, bottom = 0;
    do {
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iter, nullptr, &logical);
        double lineBottom = double(logical.y + logical.height) / PANGO_SCALE;
        if (lines > 0 && (lineBottom > within.height + 0.01 || (numberOfLines > 0 && lines >= numberOfLines)))
            break;
        ++lines;
        bottom = lineBottom;
        width = std::max(width, double(logical.width) / PANGO_SCALE);
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
    result->width = float(std::ceil(width - 1e-3));
    result->height = float(std::ceil(bottom - 1e-3));
    return result;
}

}  // namespace

TextLayout::TextLayout(std::string_view text, const Font& font, Size within, LineBreak lineBreak, int numberOfLines,
                       TextAlignment alignment)
    : overhang_(font.size) {
    if (!text.empty()) layout_ = makeLayout(text, font, within, lineBreak, numberOfLines, alignment);
}

TextLayout::~TextLayout() = default;

unsigned long TextLayout::layoutCount() { return layoutsMade; }

Size TextLayout::size() const { return layout_ ? Size{layout_->width, layout_->height} : Size{0, 0}; }

void TextLayout::draw(GraphicsContext& context, Point origin, Color color) const {
    if (!layout_) return;
    context.draw([&](cairo_t* cr) {
        cairo_save(cr);
        // Only the lines that count; glyphs may overhang the sides a little.
        PangoRectangle ink;
        pango_layout_get_extents(layout_->layout, nullptr, &ink);
        double width = double(pango_layout_get_width(layout_->layout)) / PANGO_SCALE;
        if (width < 0) width = double(ink.x + ink.width) / PANGO_SCALE;
        cairo_rectangle(cr, origin.x - overhang_, origin.y, width + 2 * overhang_, layout_->height);
        cairo_clip(cr);
        double clipTop, clipBottom, left, right;
        cairo_clip_extents(cr, &left, &clipTop, &right, &clipBottom);
        cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
        // Line by line, and only the lines the clip lets through: a long text in a
        // small window costs what is seen.
        PangoLayoutIter* iter = pango_layout_get_iter(layout_->layout);
        do {
            PangoRectangle logical;
            pango_layout_iter_get_line_extents(iter, nullptr, &logical);
            double top = origin.y + double(logical.y) / PANGO_SCALE;
            double bottom = top + double(logical.height) / PANGO_SCALE;
            if (top > clipBottom || top > origin.y + layout_->height) break;
            if (bottom < clipTop) continue;
            cairo_move_to(cr, origin.x + double(logical.x) / PANGO_SCALE,
                          origin.y + double(pango_layout_iter_get_baseline(iter)) / PANGO_SCALE);
            pango_cairo_show_layout_line(cr, pango_layout_iter_get_line_readonly(iter));
        } while (pango_layout_iter_next_line(iter));
        pango_layout_iter_free(iter);
        cairo_restore(cr);
    });
}

Size measureText(std::string_view text, const Font& font, Size within, LineBreak lineBreak, int numberOfLines) {
    if (text.empty()) return {0, 0};
    auto layout = makeLayout(text, font, within, lineBreak, numberOfLines, TextAlignment::Left);
    return {layout->width, layout->height};
}

void drawText(GraphicsContext& context, std::string_view text, Rect rect, const Font& font, Color color,
              LineBreak lineBreak, TextAlignment alignment, int numberOfLines) {
    if (text.empty() || rect.width() <= 0) return;
    TextLayout(text, font, rect.size, lineBreak, numberOfLines, alignment).draw(context, rect.origin, color);
}

}  // namespace kit
