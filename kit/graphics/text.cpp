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

struct Layout {
    PangoLayout* layout;
    float width = 0, height = 0;   // of the lines that count
    ~Layout() { g_object_unref(layout); }
};

std::unique_ptr<Layout> makeLayout(std::string_view text, const Font& font, Size within, LineBreak lineBreak,
                                   int numberOfLines, TextAlignment alignment) {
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

Size measureText(std::string_view text, const Font& font, Size within, LineBreak lineBreak, int numberOfLines) {
    if (text.empty()) return {0, 0};
    auto layout = makeLayout(text, font, within, lineBreak, numberOfLines, TextAlignment::Left);
    return {layout->width, layout->height};
}

void drawText(GraphicsContext& context, std::string_view text, Rect rect, const Font& font, Color color,
              LineBreak lineBreak, TextAlignment alignment, int numberOfLines) {
    if (text.empty() || rect.width() <= 0) return;
    auto layout = makeLayout(text, font, rect.size, lineBreak, numberOfLines, alignment);
    context.draw([&](cairo_t* cr) {
        cairo_save(cr);
        // Only the lines that count; glyphs may overhang the sides a little.
        float margin = font.size;
        cairo_rectangle(cr, rect.x() - margin, rect.y(), rect.width() + 2 * margin, layout->height);
        cairo_clip(cr);
        cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
        cairo_move_to(cr, rect.x(), rect.y());
        pango_cairo_show_layout(cr, layout->layout);
        cairo_restore(cr);
    });
}

}  // namespace kit
