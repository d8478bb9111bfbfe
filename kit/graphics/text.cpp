#include "kit/graphics/text.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <vector>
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
    // One Pango layout, or one per paragraph for a long text (Pango's line
    // breaking takes time that grows with the square of the number of lines).
    std::vector<PangoLayout*> layouts;
    float width = 0, height = 0;  // of the lines that count
    double alignWidth = 0;        // what lines are aligned in
    // The lines that count, placed as Pango places them (in points from the top
    // left of the text).
    struct Line {
        PangoLayoutLine* line;
        double top, bottom, baseline, x;
    };
    std::vector<Line> lines;
    ~Layout() {
        for (auto* layout : layouts) g_object_unref(layout);
    }
};

namespace {

using Layout = TextLayout::Layout;

// Above this size a text without shortening is laid out paragraph by paragraph.
constexpr std::size_t kParagraphwiseBytes = 16 * 1024;

PangoLayout* newPangoLayout(std::string_view text, const Font& font, Size within, LineBreak lineBreak,
                            int numberOfLines, TextAlignment alignment) {
    PangoLayout* layout = pango_layout_new(textContext());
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
    return layout;
}

std::unique_ptr<Layout> makeLayout(std::string_view text, const Font& font, Size within, LineBreak lineBreak,
                                   int numberOfLines, TextAlignment alignment) {
    ++layoutsMade;
    auto result = std::make_unique<Layout>();
    bool shortens = lineBreak == LineBreak::TruncateHead || lineBreak == LineBreak::TruncateMiddle ||
                    lineBreak == LineBreak::TruncateTail;
    if (text.size() > kParagraphwiseBytes && !shortens) {
        // A paragraph ends at a line feed (with a carriage return before it, if any).
        std::size_t start = 0;
        for (;;) {
            std::size_t end = text.find('\n', start);
            std::string_view paragraph = text.substr(start, end == std::string_view::npos ? end : end - start);
            if (!paragraph.empty() && paragraph.back() == '\r') paragraph.remove_suffix(1);
            result->layouts.push_back(newPangoLayout(paragraph, font, within, lineBreak, numberOfLines, alignment));
            if (end == std::string_view::npos) break;
            start = end + 1;
        }
    } else {
        result->layouts.push_back(newPangoLayout(text, font, within, lineBreak, numberOfLines, alignment));
    }

    // The lines that count: as many as asked for, whole lines within the height, at least one.
    // Lines stack by their logical heights; alignment moves each inside the layout's
    // width, or inside the widest line when the width is unlimited.
    std::vector<std::pair<PangoLayoutLine*, PangoRectangle>> all;
    double widest = 0;
    for (auto* layout : result->layouts) {
        for (GSList* l = pango_layout_get_lines_readonly(layout); l; l = l->next) {
            PangoRectangle logical;
            pango_layout_line_get_extents(static_cast<PangoLayoutLine*>(l->data), nullptr, &logical);
            all.emplace_back(static_cast<PangoLayoutLine*>(l->data), logical);
            widest = std::max(widest, double(logical.width));
        }
    }
    int layoutWidth = pango_layout_get_width(result->layouts.front());
    double alignWidth = layoutWidth < 0 ? widest : double(layoutWidth);
    result->alignWidth = alignWidth / PANGO_SCALE;
    double width = 0, top = 0;
    for (const auto& [line, logical] : all) {
        double height = double(logical.height) / PANGO_SCALE;
        if (!result->lines.empty() &&
            (top + height > within.height + 0.01 || (numberOfLines > 0 && int(result->lines.size()) >= numberOfLines)))
            break;
        double offset = 0;
        if (alignment == TextAlignment::Center) offset = (alignWidth - logical.width) / 2;
        else if (alignment == TextAlignment::Right) offset = alignWidth - logical.width;
        result->lines.push_back({line, top, top + height, top - double(logical.y) / PANGO_SCALE,
                                 (std::floor(offset) + logical.x) / PANGO_SCALE});
        top += height;
        width = std::max(width, double(logical.width) / PANGO_SCALE);
    }
    result->width = float(std::ceil(width - 1e-3));
    result->height = float(std::ceil(top - 1e-3));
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
        cairo_rectangle(cr, origin.x - overhang_, origin.y, layout_->alignWidth + 2 * overhang_, layout_->height);
        cairo_clip(cr);
        double clipTop, clipBottom, left, right;
        cairo_clip_extents(cr, &left, &clipTop, &right, &clipBottom);
        cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
        // Line by line, and only the lines the clip lets through: a long text in a
        // small window costs what is seen.
        const auto& lines = layout_->lines;
        auto first = std::lower_bound(lines.begin(), lines.end(), clipTop - origin.y,
                                      [](const Layout::Line& line, double y) { return line.bottom < y; });
        for (auto it = first; it != lines.end() && origin.y + it->top <= clipBottom; ++it) {
            cairo_move_to(cr, origin.x + it->x, origin.y + it->baseline);
            pango_cairo_show_layout_line(cr, it->line);
        }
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
