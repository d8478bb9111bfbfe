// Draws the client's own pictures: tab icons, bar backgrounds, tutorial pages,
// avatar, share thumbnail, share panel icons, pull-to-refresh arrow, the chat bubble
// and the bar buttons.
// Usage: make-images DIR
#include <cairo.h>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include "kit/graphics/codecs.h"
#include "kit/graphics/image_context.h"
#include "kit/graphics/text.h"

using namespace kit;

namespace {

// Set once by main before any drawing; every output file is written into it.
std::string outputDir;
using Painter = std::function<void(cairo_t*, GraphicsContext&)>;

// Shared by tab highlights, the nav bar, the thumbnails and the logos.
const Color orange = Color::rgb(0.949f, 0.420f, 0.227f);  // the brand colour
const Color orangeLight = Color::rgb(0.976f, 0.569f, 0.337f);
const Color iconGrey = Color::white(0.62f);

// Passes all four components, so translucent colours keep their alpha.
void setColor(cairo_t* cr, Color c) { cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha); }

// The pattern's x stays 0, so the colour varies only with y, from top at y to bottom at y + h. The
// pattern is released after the fill because cairo_set_source keeps its own reference.
void verticalGradient(cairo_t* cr, double x, double y, double w, double h, Color top, Color bottom) {
    cairo_pattern_t* g = cairo_pattern_create_linear(0, y, 0, y + h);
    cairo_pattern_add_color_stop_rgba(g, 0, top.red, top.green, top.blue, top.alpha);
    cairo_pattern_add_color_stop_rgba(g, 1, bottom.red, bottom.green, bottom.blue, bottom.alpha);
    cairo_set_source(cr, g);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
}

// Four quarter arcs, clockwise from the top right. Each arc begins exactly where the previous one
// ended, so cairo adds only the straight sides between them. r must not exceed half of w or h;
// roundedRect(0, 0, 30, 18, 9) gives a pill with its end centres at (9, 9) and (21, 9).
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// Painters draw in points and the context multiplies by scale, so a 30 x 30 picture at scale 2
// prints 60x60. Round joins and caps are set here once for every picture. The jpeg flag picks the
// encoder, at quality 0.9.
void write(const std::string& file, Size size, float scale, const Painter& paint, bool jpeg = false) {
    ImageContext context(size, scale, jpeg);
    cairo_t* cr = context.context().cairo();
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    paint(cr, context.context());
    auto bytes = jpeg ? encodeJPEG(*context.image(), 0.9f) : encodePNG(*context.image());
    // The stream is a temporary, so the file is flushed and closed at the end of this statement.
    std::ofstream(outputDir + "/" + file, std::ios::binary) << *bytes;
    std::printf("%s %dx%d\n", file.c_str(), context.pixelWidth(), context.pixelHeight());
}

// A picture at 1x as "name.png" and at 2x as "name@2x.png".
void writeBoth(const std::string& name, Size size, const Painter& paint) {
    // The same painter runs twice, so it must draw in points and never assume the pixel size.
    write(name + ".png", size, 1, paint);
    write(name + "@2x.png", size, 2, paint);
}

// Tab icons: 30 x 30 points, drawn with a 2-point line.
void home(cairo_t* cr) {
    // Roof and walls are two separate strokes so the round joins stay at the corners; the door is
    // a filled 4 x 8 rectangle standing on the floor line.
    cairo_move_to(cr, 4, 15);
    cairo_line_to(cr, 15, 5);
    cairo_line_to(cr, 26, 15);
    cairo_stroke(cr);
    cairo_move_to(cr, 8, 13);
    cairo_line_to(cr, 8, 26);
    cairo_line_to(cr, 22, 26);
    cairo_line_to(cr, 22, 13);
    cairo_stroke(cr);
    cairo_rectangle(cr, 13, 18, 4, 8);
    cairo_fill(cr);
}

void giftBox(cairo_t* cr) {
    // The lid, from x 4 to 26, is wider than the box, from 6 to 24; the ribbon at x 15 runs from
    // the lid down to the bottom.
    roundedRect(cr, 6, 14, 18, 12, 1.5);
    cairo_stroke(cr);
    roundedRect(cr, 4, 10, 22, 4, 1.5);
    cairo_stroke(cr);
    cairo_move_to(cr, 15, 10);
    cairo_line_to(cr, 15, 26);
    cairo_stroke(cr);
    // The bow.
    cairo_move_to(cr, 15, 10);
    // Each loop of the bow leaves the knot at (15, 10) and curves back to it.
    cairo_curve_to(cr, 8, 2, 5, 9, 15, 10);
    cairo_move_to(cr, 15, 10);
    cairo_curve_to(cr, 22, 2, 25, 9, 15, 10);
    cairo_stroke(cr);
}

void calendar(cairo_t* cr) {
    roundedRect(cr, 5, 7, 20, 19, 2);
    cairo_stroke(cr);
    // The header band is filled over the top 5 points of the outline.
    cairo_rectangle(cr, 5, 7, 20, 5);
    cairo_fill(cr);
    // The two rings run from y 4 to 9, across the top edge at y 7.
    for (double x : {10.0, 20.0}) {
        cairo_move_to(cr, x, 4);
        cairo_line_to(cr, x, 9);
    }
    cairo_stroke(cr);
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col) {
            // A 3 by 2 grid of 3-point squares, at x 8.5, 13.5 and 18.5 and at y 15 and 20.
            cairo_rectangle(cr, 8.5 + col * 5, 15 + row * 5, 3, 3);
            cairo_fill(cr);
        }
}

void gamepad(cairo_t* cr) {
    cairo_move_to(cr, 9, 9);
    cairo_line_to(cr, 21, 9);
    cairo_curve_to(cr, 27, 9, 29, 22, 26, 24);
    cairo_curve_to(cr, 23, 26, 21, 20, 18, 20);
    cairo_line_to(cr, 12, 20);
    cairo_curve_to(cr, 9, 20, 7, 26, 4, 24);
    cairo_curve_to(cr, 1, 22, 3, 9, 9, 9);
    cairo_close_path(cr);
    cairo_stroke(cr);
    // This width stays set after the function returns; callers set their own width before calling
    // it.
    cairo_set_line_width(cr, 1.6);
    cairo_move_to(cr, 7, 14.5);
    cairo_line_to(cr, 12, 14.5);
    cairo_move_to(cr, 9.5, 12);
    cairo_line_to(cr, 9.5, 17);
    cairo_stroke(cr);
    // The two face buttons sit at (20, 13) and (23, 16).
    for (auto [x, y] : {std::pair{20.0, 13.0}, std::pair{23.0, 16.0}}) {
        cairo_arc(cr, x, y, 1.4, 0, 2 * M_PI);
        cairo_fill(cr);
    }
}

void tabIcons() {
    struct Icon {
        const char* name;
        void (*draw)(cairo_t*);
    } icons[] = {{"home", home}, {"libao", giftBox}, {"kaifu", calendar}, {"game", gamepad}};
    for (auto icon : icons)
        for (const auto& state : {std::pair{"", iconGrey}, std::pair{"_h", orangeLight}})
            writeBoth(std::string(icon.name) + state.first, {30, 30}, [&](cairo_t* cr, GraphicsContext&) {
                setColor(cr, state.second);
                cairo_set_line_width(cr, 2);
                icon.draw(cr);
            });
}

void bars() {
    // Only at 1x; a 1-point translucent white line marks the top edge.
    write("tabbarbg.png", {320, 50}, 1, [](cairo_t* cr, GraphicsContext&) {
        verticalGradient(cr, 0, 0, 320, 50, Color::rgb(0.18f, 0.18f, 0.2f), Color::rgb(0.11f, 0.11f, 0.13f));
        setColor(cr, Color::white(1, 0.12f));
        cairo_rectangle(cr, 0, 0, 320, 1);
        cairo_fill(cr);
    });
    // JPEG, with a 3-point orange stripe along the top of the selected item.
    write(
        "tabitembg.jpg", {64, 50}, 1,
        [](cairo_t* cr, GraphicsContext&) {
            verticalGradient(cr, 0, 0, 64, 50, Color::rgb(0.26f, 0.26f, 0.29f), Color::rgb(0.17f, 0.17f, 0.2f));
            setColor(cr, orange);
            cairo_rectangle(cr, 0, 0, 64, 3);
            cairo_fill(cr);
        },
        true);
    writeBoth("navbg", {320, 44}, [](cairo_t* cr, GraphicsContext&) {
        verticalGradient(cr, 0, 0, 320, 44, orangeLight, orange);
        setColor(cr, Color::rgb(0.8f, 0.3f, 0.15f));
        // A half-point line on the bottom edge: at 2x it is exactly one pixel row.
        cairo_rectangle(cr, 0, 43.5, 320, 0.5);
        cairo_fill(cr);
    });
}

// Three pages, each a full-screen gradient with two faint large circles, a brighter disc holding
// one of the tab icons, a title and a line of text.
void tutorials() {
    struct Page {
        Color top, bottom;
        const char* title;
        const char* line;
        void (*icon)(cairo_t*);
    } pages[] = {
        {Color::rgb(0.98f, 0.55f, 0.3f), Color::rgb(0.86f, 0.27f, 0.2f), "欢迎来到咔咔玩家圈",
         "海量手游礼包，天天免费领", giftBox},
        {Color::rgb(0.25f, 0.7f, 0.75f), Color::rgb(0.13f, 0.4f, 0.62f), "开服信息 一手掌握", "新服开启，第一时间知道",
         calendar},
        {Color::rgb(0.55f, 0.42f, 0.85f), Color::rgb(0.3f, 0.2f, 0.55f), "好游戏 一起玩", "分享给好基友，一起升级",
         gamepad},
    };
    // At 1x and at 2x ("@2x"), so that the pictures stay sharp on a screen of scale 2.
    for (int i = 0; i < 6; ++i) {
        const Page& page = pages[i % 3];
        float scale = i < 3 ? 1 : 2;
        write(
            "tutorial_background_0" + std::to_string(i % 3) + (scale == 2 ? "@2x" : "") + ".jpg", {320, 568}, scale,
            [&](cairo_t* cr, GraphicsContext& context) {
                verticalGradient(cr, 0, 0, 320, 568, page.top, page.bottom);
                setColor(cr, Color::white(1, 0.08f));
                // Both circles reach past the canvas edges and are cut off there.
                for (auto [x, y, r] : {std::tuple{40.0, 90.0, 120.0}, std::tuple{300.0, 470.0, 160.0}}) {
                    cairo_arc(cr, x, y, r, 0, 2 * M_PI);
                    cairo_fill(cr);
                }
                setColor(cr, Color::white(1, 0.18f));
                cairo_arc(cr, 160, 200, 70, 0, 2 * M_PI);
                cairo_fill(cr);
                cairo_save(cr);
                // The icon's 30-point space is scaled by 4 to 120 points, and the offset of 60
                // centres it on the disc at (160, 200). The 1.5 line width is scaled as well, to 6
                // points.
                cairo_translate(cr, 160 - 60, 200 - 60);
                cairo_scale(cr, 4, 4);
                setColor(cr, Color::white(1));
                cairo_set_line_width(cr, 1.5);
                page.icon(cr);
                cairo_restore(cr);
                drawText(context, page.title, Rect(0, 310, 320, 40), Font::named("STHeitiSC-Medium", 26),
                         Color::white(1), LineBreak::WordWrap, TextAlignment::Center);
                drawText(context, page.line, Rect(0, 356, 320, 30), Font::systemFont(16), Color::white(1, 0.85f),
                         LineBreak::WordWrap, TextAlignment::Center);
                // The last picture shows the way in: the whole picture is the button,
                // drawn here as one a person recognises.
                if (i % 3 == 2) {
                    // A radius of 22, half the height of 44, rounds the ends fully.
                    roundedRect(cr, 85, 420, 150, 44, 22);
                    setColor(cr, Color::white(1));
                    cairo_fill(cr);
                    drawText(context, "立即进入", Rect(85, 431, 150, 24), Font::named("STHeitiSC-Medium", 18),
                             page.bottom, LineBreak::WordWrap, TextAlignment::Center);
                }
            },
            true);
    }
}

void avatarAndThumb() {
    // The default avatar: a white figure on a grey disc.
    writeBoth("unlogon", {60, 60}, [](cairo_t* cr, GraphicsContext&) {
        // The clip keeps the gradient and the shoulders inside the disc.
        cairo_arc(cr, 30, 30, 30, 0, 2 * M_PI);
        cairo_clip(cr);
        verticalGradient(cr, 0, 0, 60, 60, Color::white(0.88f), Color::white(0.78f));
        setColor(cr, Color::white(1));
        cairo_arc(cr, 30, 24, 10.8, 0, 2 * M_PI);
        cairo_fill(cr);
        // Angles from π to 2π trace the upper half circle because y points down; its flat side at
        // y 58.8 lies near the bottom, and the clip trims the rest.
        cairo_arc(cr, 30, 58.8, 21.6, M_PI, 2 * M_PI);
        cairo_fill(cr);
    });
    // The settings test expects the @2x file of this picture as the screen's share image.
    writeBoth("weixin_thumb", {60, 60}, [](cairo_t* cr, GraphicsContext& context) {
        roundedRect(cr, 0, 0, 60, 60, 12);
        cairo_clip(cr);
        verticalGradient(cr, 0, 0, 60, 60, orangeLight, orange);
        drawText(context, "咔咔", Rect(0, 13, 60, 34), Font::boldSystemFont(22), Color::white(1), LineBreak::Clip,
                 TextAlignment::Center, 1);
    });
    // The desktop's icon of the client: the same sign at 256 pixels.
    write("app_icon.png", {256, 256}, 1, [](cairo_t* cr, GraphicsContext& context) {
        // An 8-pixel margin on every side; the radius 48 on 240 keeps the same ratio as 12 on 60.
        roundedRect(cr, 8, 8, 240, 240, 48);
        cairo_clip(cr);
        verticalGradient(cr, 8, 8, 240, 240, orangeLight, orange);
        drawText(context, "咔咔", Rect(8, 62, 240, 132), Font::boldSystemFont(88), Color::white(1), LineBreak::Clip,
                 TextAlignment::Center, 1);
    });
}

// Share panel icons: 57 x 57 points, a rounded square in the service's colour
// with a white sign.
void shareIcon(const std::string& name, Color top, Color bottom,
               const std::function<void(cairo_t*, GraphicsContext&)>& sign) {
    // White is set before the sign runs, so a sign that never sets a colour draws white.
    writeBoth(name, {57, 57}, [top, bottom, sign](cairo_t* cr, GraphicsContext& context) {
        roundedRect(cr, 0, 0, 57, 57, 12);
        cairo_clip(cr);
        verticalGradient(cr, 0, 0, 57, 57, top, bottom);
        setColor(cr, Color::white(1));
        sign(cr, context);
    });
}

// The ellipse is a unit circle under a scale, and the restore undoes that scale before filling;
// the tail is a triangle from two points on the lower left of the ellipse to the tip. For (23, 24,
// 14, 11.5, 13, 38) the base points are (16.7, 30.9) and (22.3, 33.2).
void speechBubble(cairo_t* cr, double cx, double cy, double rx, double ry, double tailX, double tailY) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
    cairo_fill(cr);
    cairo_move_to(cr, cx - rx * 0.45, cy + ry * 0.6);
    cairo_line_to(cr, tailX, tailY);
    cairo_line_to(cr, cx - rx * 0.05, cy + ry * 0.8);
    cairo_close_path(cr);
    cairo_fill(cr);
}

// The colour stays set afterwards, so any later drawing must set its own.
void eyeDot(cairo_t* cr, double x, double y, double r, Color c) {
    setColor(cr, c);
    cairo_arc(cr, x, y, r, 0, 2 * M_PI);
    cairo_fill(cr);
}

void shareIcons() {
    const Color green = Color::rgb(0.17f, 0.72f, 0.22f);
    shareIcon("weixin", Color::rgb(0.30f, 0.80f, 0.32f), green, [green](cairo_t* cr, GraphicsContext&) {
        speechBubble(cr, 23, 24, 14, 11.5, 13, 38);
        eyeDot(cr, 18, 22, 1.9, green);
        eyeDot(cr, 28, 22, 1.9, green);
        // The second bubble overlaps the first; its outline is stroked near-white before the white
        // fill so an edge separates the two.
        setColor(cr, Color::white(0.95f));
        cairo_set_line_width(cr, 2.5);
        cairo_save(cr);
        cairo_translate(cr, 36, 35);
        cairo_scale(cr, 12, 9.5);
        cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        cairo_restore(cr);
        // The path is kept after the stroke so the same ellipse can be filled; the fill covers the
        // inner half of the stroke.
        cairo_stroke_preserve(cr);
        setColor(cr, Color::white(1));
        cairo_fill(cr);
        eyeDot(cr, 32, 34, 1.6, green);
        eyeDot(cr, 40, 34, 1.6, green);
    });
    shareIcon("friends", Color::white(1), Color::white(0.93f), [](cairo_t* cr, GraphicsContext&) {
        // An aperture of six coloured blades.
        const Color blades[6] = {Color::rgb(0.96f, 0.26f, 0.21f), Color::rgb(1.0f, 0.76f, 0.03f),
                                 Color::rgb(0.55f, 0.76f, 0.29f), Color::rgb(0.13f, 0.59f, 0.95f),
                                 Color::rgb(0.40f, 0.23f, 0.72f), Color::rgb(0.91f, 0.12f, 0.39f)};
        for (int i = 0; i < 6; ++i) {
            double a = i * M_PI / 3;
            setColor(cr, blades[i]);
            cairo_move_to(cr, 28.5, 28.5);
            // Each blade is π/3 wide plus 0.12 radians of overlap so no gaps show between
            // neighbours; the later blade covers the overlap.
            cairo_arc(cr, 28.5, 28.5, 19, a, a + M_PI / 3 + 0.12);
            cairo_close_path(cr);
            cairo_fill(cr);
        }
        setColor(cr, Color::white(1));
        // The white centre hides the point where all six blades meet.
        cairo_arc(cr, 28.5, 28.5, 8, 0, 2 * M_PI);
        cairo_fill(cr);
    });
    shareIcon("sina", Color::rgb(0.95f, 0.33f, 0.27f), Color::rgb(0.85f, 0.16f, 0.14f),
              [](cairo_t* cr, GraphicsContext&) {
                  // An eye under two arcs of a signal.
                  cairo_save(cr);
                  cairo_translate(cr, 25, 34);
                  cairo_scale(cr, 15, 10.5);
                  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
                  cairo_restore(cr);
                  cairo_fill(cr);
                  eyeDot(cr, 24, 35, 5, Color::rgb(0.20f, 0.18f, 0.18f));
                  eyeDot(cr, 25.5, 33.5, 1.5, Color::white(1));
                  setColor(cr, Color::rgb(1.0f, 0.80f, 0.20f));
                  cairo_set_line_width(cr, 3);
                  // Two quarter arcs in the upper right, from straight up round to the right, at
                  // radius 6 and 12 about (38, 19).
                  cairo_arc(cr, 38, 19, 6, -M_PI / 2, 0);
                  cairo_stroke(cr);
                  cairo_arc(cr, 38, 19, 12, -M_PI / 2, 0);
                  cairo_stroke(cr);
              });
    shareIcon("tecent", Color::rgb(0.22f, 0.62f, 0.93f), Color::rgb(0.10f, 0.45f, 0.80f),
              [](cairo_t* cr, GraphicsContext&) {
                  // A ringed dot on a curled stem.
                  cairo_set_line_width(cr, 4);
                  // A ring 4 points wide around a filled dot, with the stem curling down from its
                  // lower left.
                  cairo_arc(cr, 30, 23, 10, 0, 2 * M_PI);
                  cairo_stroke(cr);
                  cairo_arc(cr, 30, 23, 3.5, 0, 2 * M_PI);
                  cairo_fill(cr);
                  cairo_move_to(cr, 21, 28);
                  cairo_curve_to(cr, 17, 36, 17, 42, 20, 47);
                  cairo_stroke(cr);
              });
    shareIcon("space", Color::rgb(0.20f, 0.60f, 0.95f), Color::rgb(0.05f, 0.42f, 0.82f),
              [](cairo_t* cr, GraphicsContext&) {
                  // A five-pointed star.
                  setColor(cr, Color::rgb(1.0f, 0.84f, 0.20f));
                  // Ten points alternating between radius 20, the tips, and 8.5, the notches, 36
                  // degrees apart from straight up: i = 0 gives (28.5, 10) and i = 1 about (33.5,
                  // 23.1).
                  for (int i = 0; i < 10; ++i) {
                      double r = i % 2 == 0 ? 20 : 8.5;
                      double a = -M_PI / 2 + i * M_PI / 5;
                      double x = 28.5 + r * std::cos(a), y = 30 + r * std::sin(a);
                      if (i == 0) cairo_move_to(cr, x, y);
                      else cairo_line_to(cr, x, y);
                  }
                  cairo_close_path(cr);
                  cairo_fill(cr);
              });
    shareIcon("qq", Color::rgb(0.16f, 0.69f, 0.95f), Color::rgb(0.05f, 0.55f, 0.85f),
              [](cairo_t* cr, GraphicsContext&) {
                  // A round penguin: white body, dark head, two eyes and a yellow scarf.
                  cairo_save(cr);
                  cairo_translate(cr, 28.5, 31);
                  cairo_scale(cr, 13, 17);
                  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
                  cairo_restore(cr);
                  // A dark 13 x 17 body, then a white 9 x 10 belly lower down, eyes with dark
                  // pupils set slightly inward, a red band and a yellow oval.
                  setColor(cr, Color::rgb(0.12f, 0.12f, 0.14f));
                  cairo_fill(cr);
                  cairo_save(cr);
                  cairo_translate(cr, 28.5, 37);
                  cairo_scale(cr, 9, 10);
                  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
                  cairo_restore(cr);
                  setColor(cr, Color::white(1));
                  cairo_fill(cr);
                  eyeDot(cr, 24.5, 22, 2.6, Color::white(1));
                  eyeDot(cr, 32.5, 22, 2.6, Color::white(1));
                  eyeDot(cr, 25, 22.5, 1.2, Color::rgb(0.1f, 0.1f, 0.1f));
                  eyeDot(cr, 32, 22.5, 1.2, Color::rgb(0.1f, 0.1f, 0.1f));
                  setColor(cr, Color::rgb(0.96f, 0.26f, 0.21f));
                  cairo_rectangle(cr, 18, 27, 21, 3.5);
                  cairo_fill(cr);
                  setColor(cr, Color::rgb(1.0f, 0.76f, 0.03f));
                  cairo_save(cr);
                  cairo_translate(cr, 28.5, 26);
                  cairo_scale(cr, 3.5, 2);
                  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
                  cairo_restore(cr);
                  cairo_fill(cr);
              });
}

void arrow() {
    // Drawn pointing up; the header turns it down while the page is pulled.
    writeBoth("arrow", {24, 52}, [](cairo_t* cr, GraphicsContext&) {
        setColor(cr, Color::white(0.55f));
        cairo_set_line_width(cr, 3);
        // The shaft starts at y 8, inside the head that spans y 2 to 14, so its round end is
        // hidden under the head.
        cairo_move_to(cr, 12, 8);
        cairo_line_to(cr, 12, 49);
        cairo_stroke(cr);
        cairo_move_to(cr, 12, 2);
        cairo_line_to(cr, 21, 14);
        cairo_line_to(cr, 3, 14);
        cairo_close_path(cr);
        cairo_fill(cr);
    });
}

// The bubble: a rounded body with its tail at the bottom right, 40 x 30 pixels,
// made for the cap insets top 13, left 13, bottom 13, right 21. It is drawn
// mirrored too with the same caps, so everything curved stays within 13 pixels of
// either side (and of the top and bottom): the edges between x 13 and 27 and
// between y 13 and 17 are straight and stretch cleanly either way round.
void bubblePath(cairo_t* cr) {
    // Starting at (12, 0) and going clockwise, each straight line ends exactly where the following
    // arc begins, so cairo inserts no extra segment.
    cairo_new_path(cr);
    cairo_move_to(cr, 12, 0);
    cairo_line_to(cr, 28, 0);
    cairo_arc(cr, 28, 6, 6, -M_PI / 2, 0);  // top right, inside x 28..34
    cairo_line_to(cr, 34, 19);
    cairo_curve_to(cr, 34, 25, 36.5, 28, 40, 30);        // the tail's outer edge to its tip
    cairo_curve_to(cr, 36, 30.5, 32.5, 29.5, 30.5, 28);  // back along its inner edge
    cairo_curve_to(cr, 29.5, 29.3, 28.5, 30, 27, 30);
    cairo_line_to(cr, 12, 30);
    cairo_arc(cr, 12, 18, 12, M_PI / 2, M_PI);  // bottom left
    cairo_line_to(cr, 0, 12);
    cairo_arc(cr, 12, 12, 12, M_PI, 3 * M_PI / 2);  // top left
    cairo_close_path(cr);
}

void bubbles() {
    // The mask is the bubble shape filled in opaque white, at 1x only.
    write("ImageBubbleMask~iphone.png", {40, 30}, 1, [](cairo_t* cr, GraphicsContext&) {
        bubblePath(cr);
        setColor(cr, Color::white(1));
        cairo_fill(cr);
    });
    write("ImageBubble~iphone.png", {40, 30}, 1, [](cairo_t* cr, GraphicsContext&) {
        bubblePath(cr);
        cairo_save(cr);
        // The clip keeps the top highlight inside the bubble; the gradient covers only the top 15
        // pixels.
        cairo_clip_preserve(cr);
        verticalGradient(cr, 0, 0, 40, 15, Color::white(1, 0.45f), Color::white(1, 0.05f));
        cairo_restore(cr);
        setColor(cr, Color::white(0, 0.18f));
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    });
}

// The member screens: header, row icons (a white glyph on a coloured rounded
// square), the row chevron, the unread-count and new-version badges, the log-out
// button and the about logo.
const Color headerOrange = Color::rgb(0.949f, 0.420f, 0.227f);

// Glyphs draw in the 24-point space of the row icon; memberScreens sets white and a 1.6 width
// before each one.
void glyphEnvelope(cairo_t* cr) {
    roundedRect(cr, 5, 7.5, 14, 10, 1.5);
    cairo_stroke(cr);
    cairo_move_to(cr, 5.5, 8.5);
    cairo_line_to(cr, 12, 13);
    cairo_line_to(cr, 18.5, 8.5);
    cairo_stroke(cr);
}

void glyphGift(cairo_t* cr) {
    cairo_save(cr);
    // The 30-point gift box scaled by 0.64 is 19.2 points wide, and 2.4 = (24 − 19.2) / 2 centres
    // it; the 2.4 line width also shrinks, to about 1.54.
    cairo_translate(cr, 2.4, 2.6);
    cairo_scale(cr, 0.64, 0.64);
    cairo_set_line_width(cr, 2.4);
    giftBox(cr);
    cairo_restore(cr);
}

void glyphCoin(cairo_t* cr, GraphicsContext& context) {
    cairo_arc(cr, 12, 12, 7, 0, 2 * M_PI);
    cairo_stroke(cr);
    // A letter drawn in white inside the 7-point ring.
    drawText(context, "Z", Rect(6, 5.2, 12, 14), Font::boldSystemFont(10), Color::white(1), LineBreak::Clip,
             TextAlignment::Center, 1);
}

void glyphGear(cairo_t* cr) {
    // Eight teeth 45 degrees apart, each from radius 5.5 to 8, around a ring of radius 5 and a
    // solid hub.
    for (int i = 0; i < 8; ++i) {
        double a = i * M_PI / 4;
        cairo_move_to(cr, 12 + 5.5 * std::cos(a), 12 + 5.5 * std::sin(a));
        cairo_line_to(cr, 12 + 8 * std::cos(a), 12 + 8 * std::sin(a));
    }
    cairo_stroke(cr);
    cairo_arc(cr, 12, 12, 5, 0, 2 * M_PI);
    cairo_stroke(cr);
    cairo_arc(cr, 12, 12, 1.8, 0, 2 * M_PI);
    cairo_fill(cr);
}

void glyphTrash(cairo_t* cr) {
    cairo_move_to(cr, 6, 8);
    cairo_line_to(cr, 18, 8);
    cairo_move_to(cr, 10, 8);
    cairo_line_to(cr, 10, 6);
    cairo_line_to(cr, 14, 6);
    cairo_line_to(cr, 14, 8);
    cairo_stroke(cr);
    cairo_move_to(cr, 7.5, 9.5);
    cairo_line_to(cr, 8.5, 18.5);
    cairo_line_to(cr, 15.5, 18.5);
    cairo_line_to(cr, 16.5, 9.5);
    cairo_stroke(cr);
    cairo_move_to(cr, 12, 11);
    cairo_line_to(cr, 12, 16.5);
    cairo_stroke(cr);
}

void glyphUpdate(cairo_t* cr) {
    // The arc leaves a gap near the top; the filled triangle at the gap is the arrowhead.
    cairo_arc(cr, 12, 12, 6.5, -M_PI / 2 + 0.5, 3 * M_PI / 2 - 0.2);
    cairo_stroke(cr);
    cairo_move_to(cr, 12.5, 3);
    cairo_line_to(cr, 16, 5.5);
    cairo_line_to(cr, 12.5, 8.5);
    cairo_close_path(cr);
    cairo_fill(cr);
}

void glyphQuestion(cairo_t* cr, GraphicsContext& context) {
    cairo_arc(cr, 12, 12, 7, 0, 2 * M_PI);
    cairo_stroke(cr);
    drawText(context, "?", Rect(6, 5, 12, 14), Font::boldSystemFont(11), Color::white(1), LineBreak::Clip,
             TextAlignment::Center, 1);
}

void glyphCrown(cairo_t* cr) {
    cairo_move_to(cr, 5, 17);
    cairo_line_to(cr, 5, 8);
    cairo_line_to(cr, 9, 12);
    cairo_line_to(cr, 12, 6);
    cairo_line_to(cr, 15, 12);
    cairo_line_to(cr, 19, 8);
    cairo_line_to(cr, 19, 17);
    cairo_close_path(cr);
    cairo_fill(cr);
}

void glyphFeedback(cairo_t* cr) {
    cairo_move_to(cr, 8, 6);
    cairo_line_to(cr, 16, 6);
    // Right end arc, then the tail down to (7.5, 17.5), then the left end arc back to the top.
    cairo_arc(cr, 16, 10, 4, -M_PI / 2, M_PI / 2);
    cairo_line_to(cr, 11, 14);
    cairo_line_to(cr, 7.5, 17.5);
    cairo_line_to(cr, 7.5, 14);
    cairo_arc(cr, 8, 10, 4, M_PI / 2, 3 * M_PI / 2);
    cairo_close_path(cr);
    cairo_stroke(cr);
    for (double x : {9.0, 12.0, 15.0}) {
        cairo_arc(cr, x, 10, 1, 0, 2 * M_PI);
        cairo_fill(cr);
    }
}

void glyphInfo(cairo_t* cr) {
    cairo_arc(cr, 12, 12, 7, 0, 2 * M_PI);
    cairo_stroke(cr);
    cairo_arc(cr, 12, 8.6, 1.1, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_move_to(cr, 12, 11);
    cairo_line_to(cr, 12, 16);
    cairo_stroke(cr);
}

void memberScreens() {
    using Glyph = std::function<void(cairo_t*, GraphicsContext&)>;
    // Wraps a one-argument drawing function to the Glyph signature; glyphCoin and glyphQuestion
    // need the context for text and are passed as they are.
    auto plain = [](void (*draw)(cairo_t*)) { return Glyph([draw](cairo_t* cr, GraphicsContext&) { draw(cr); }); };
    struct RowIcon {
        const char* name;
        Color color;
        Glyph glyph;
    } icons[] = {
        {"myinfo_message", Color::rgb(0.25f, 0.62f, 0.95f), plain(glyphEnvelope)},
        {"myinfo_gift", Color::rgb(0.95f, 0.36f, 0.38f), plain(glyphGift)},
        {"myinfo_coin", Color::rgb(0.98f, 0.70f, 0.16f), glyphCoin},
        {"myinfo_setting", Color::rgb(0.55f, 0.57f, 0.62f), plain(glyphGear)},
        {"setting_clear", Color::rgb(0.98f, 0.55f, 0.22f), plain(glyphTrash)},
        {"setting_update", Color::rgb(0.30f, 0.75f, 0.42f), plain(glyphUpdate)},
        {"setting_question", Color::rgb(0.25f, 0.62f, 0.95f), glyphQuestion},
        {"setting_level", Color::rgb(0.98f, 0.70f, 0.16f), plain(glyphCrown)},
        {"setting_feedback", Color::rgb(0.45f, 0.45f, 0.85f), plain(glyphFeedback)},
        {"setting_about", Color::rgb(0.55f, 0.57f, 0.62f), plain(glyphInfo)},
    };
    // Ten row icons at both scales: a coloured rounded square of radius 5.5 with the glyph in
    // white on top.
    for (const auto& icon : icons)
        writeBoth(icon.name, {24, 24}, [&](cairo_t* cr, GraphicsContext& context) {
            roundedRect(cr, 0, 0, 24, 24, 5.5);
            setColor(cr, icon.color);
            cairo_fill(cr);
            setColor(cr, Color::white(1));
            cairo_set_line_width(cr, 1.6);
            icon.glyph(cr, context);
        });

    // Returns a painter that keeps the colour by value; the row chevron is grey and the header
    // chevron translucent white.
    auto chevron = [](Color color) {
        return [color](cairo_t* cr, GraphicsContext&) {
            setColor(cr, color);
            cairo_set_line_width(cr, 2);
            cairo_move_to(cr, 1.5, 1.5);
            cairo_line_to(cr, 6.5, 7);
            cairo_line_to(cr, 1.5, 12.5);
            cairo_stroke(cr);
        };
    };
    writeBoth("row_arrow", {8, 14}, chevron(Color::white(0.75f)));
    writeBoth("header_arrow", {8, 14}, chevron(Color::white(1, 0.85f)));

    // A pressed row or header: a flat tint stretched over the control.
    write("row_pressed.png", {4, 4}, 1, [](cairo_t* cr, GraphicsContext&) {
        // A 4 x 4 flat tint, only at 1x, since a flat colour looks the same when stretched.
        setColor(cr, Color::white(0.85f));
        cairo_paint(cr);
    });
    write("header_pressed.png", {4, 4}, 1, [](cairo_t* cr, GraphicsContext&) {
        setColor(cr, Color::white(0, 0.12f));
        cairo_paint(cr);
    });

    // The header: the brand colour with soft circles on the right, clear of the avatar.
    writeBoth("myinfo_header_bg", {320, 120}, [](cairo_t* cr, GraphicsContext&) {
        setColor(cr, headerOrange);
        cairo_paint(cr);
        setColor(cr, Color::white(1, 0.07f));
        // The circles sit at the right edge and partly outside it, leaving the left side clear for
        // the avatar.
        for (auto [x, y, r] :
             {std::tuple{300.0, 10.0, 70.0}, std::tuple{250.0, 125.0, 45.0}, std::tuple{330.0, 100.0, 30.0}}) {
            cairo_arc(cr, x, y, r, 0, 2 * M_PI);
            cairo_fill(cr);
        }
    });
    // Laid over the square avatar: header colour outside a circle, a white ring on it.
    writeBoth("avatar_ring", {74, 74}, [](cairo_t* cr, GraphicsContext&) {
        setColor(cr, headerOrange);
        // With even-odd filling, the square plus the circle fills only the corners outside the
        // circle. The ring on radius 35, 2.5 wide, reaches 36.25, inside the half-size of 37.
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_rectangle(cr, 0, 0, 74, 74);
        cairo_arc(cr, 37, 37, 35, 0, 2 * M_PI);
        cairo_fill(cr);
        setColor(cr, Color::white(1, 0.9f));
        cairo_set_line_width(cr, 2.5);
        cairo_arc(cr, 37, 37, 35, 0, 2 * M_PI);
        cairo_stroke(cr);
    });

    // The unread count's background: a red pill.
    writeBoth("msgcount_bg", {30, 18}, [](cairo_t* cr, GraphicsContext&) {
        // A radius of 9, half the height, makes the ends fully round.
        roundedRect(cr, 0, 0, 30, 18, 9);
        setColor(cr, Color::rgb(0.93f, 0.23f, 0.2f));
        cairo_fill(cr);
    });
    // The new-version tip.
    writeBoth("new_tip", {34, 16}, [](cairo_t* cr, GraphicsContext& context) {
        roundedRect(cr, 0, 0, 34, 16, 8);
        setColor(cr, Color::rgb(0.93f, 0.23f, 0.2f));
        cairo_fill(cr);
        drawText(context, "NEW", Rect(0, 1.5, 34, 14), Font::boldSystemFont(10), Color::white(1), LineBreak::Clip,
                 TextAlignment::Center, 1);
    });
    // The log-out button, normal and pressed.
    for (const auto& button : {std::pair{"quit_btn", Color::rgb(0.91f, 0.30f, 0.24f)},
                               std::pair{"quit_btn_pressed", Color::rgb(0.76f, 0.22f, 0.18f)}})
        writeBoth(button.first, {290, 44}, [color = button.second](cairo_t* cr, GraphicsContext&) {
            roundedRect(cr, 0, 0, 290, 44, 6);
            setColor(cr, color);
            cairo_fill(cr);
        });
    // The about screen's logo.
    writeBoth("about_logo", {84, 84}, [](cairo_t* cr, GraphicsContext& context) {
        // A radius of 18 on 84, close to the app icon's ratio.
        roundedRect(cr, 0, 0, 84, 84, 18);
        cairo_clip(cr);
        verticalGradient(cr, 0, 0, 84, 84, orangeLight, orange);
        drawText(context, "咔咔", Rect(0, 18, 84, 48), Font::boldSystemFont(30), Color::white(1), LineBreak::Clip,
                 TextAlignment::Center, 1);
    });
}

// Bar buttons, drawn light for the dark bar, each at the size of its button
// (back 22 x 19.5 points, the others 30 x 23) so nothing is stretched.
void barButtons() {
    // Captured by reference; each write finishes before barButtons returns.
    const Color ink = Color::white(1, 0.95f);
    writeBoth("back", {22, 19.5f}, [&](cairo_t* cr, GraphicsContext&) {
        setColor(cr, ink);
        cairo_set_line_width(cr, 2.4);
        // The arrow's point and shaft lie on y 9.75, half of the 19.5-point height.
        cairo_move_to(cr, 11, 2.5);
        cairo_line_to(cr, 3.5, 9.75);
        cairo_line_to(cr, 11, 17);
        cairo_stroke(cr);
        cairo_move_to(cr, 4.5, 9.75);
        cairo_line_to(cr, 19.5, 9.75);
        cairo_stroke(cr);
    });
    writeBoth("myinfo", {30, 23}, [&](cairo_t* cr, GraphicsContext&) {
        setColor(cr, ink);
        cairo_set_line_width(cr, 2);
        cairo_arc(cr, 15, 7.5, 4.5, 0, 2 * M_PI);
        cairo_stroke(cr);
        // The shoulders are closed along their bottom edge at y 21 before stroking.
        cairo_move_to(cr, 6.5, 21);
        cairo_curve_to(cr, 6.5, 15, 10, 13.5, 15, 13.5);
        cairo_curve_to(cr, 20, 13.5, 23.5, 15, 23.5, 21);
        cairo_close_path(cr);
        cairo_stroke(cr);
    });
    writeBoth("search", {30, 23}, [&](cairo_t* cr, GraphicsContext&) {
        setColor(cr, ink);
        cairo_set_line_width(cr, 2.2);
        cairo_arc(cr, 13.5, 10, 6.5, 0, 2 * M_PI);
        cairo_stroke(cr);
        // A thicker handle leaves the lens at its lower right.
        cairo_set_line_width(cr, 3);
        cairo_move_to(cr, 18.5, 15);
        cairo_line_to(cr, 23, 19.5);
        cairo_stroke(cr);
    });
    writeBoth("share", {30, 23}, [&](cairo_t* cr, GraphicsContext&) {
        setColor(cr, ink);
        cairo_set_line_width(cr, 2);
        // An open box with an arrow leaving it upwards.
        cairo_move_to(cr, 11, 9);
        // The box's top is open between x 11 and 19, where the arrow's shaft at x 15 leaves it.
        cairo_line_to(cr, 8, 9);
        cairo_line_to(cr, 8, 21);
        cairo_line_to(cr, 22, 21);
        cairo_line_to(cr, 22, 9);
        cairo_line_to(cr, 19, 9);
        cairo_stroke(cr);
        cairo_move_to(cr, 15, 15);
        cairo_line_to(cr, 15, 2.5);
        cairo_stroke(cr);
        cairo_move_to(cr, 10.5, 6.5);
        cairo_line_to(cr, 15, 2);
        cairo_line_to(cr, 19.5, 6.5);
        cairo_stroke(cr);
    });
}

}  // namespace

// Takes exactly one argument, the output directory, and returns 2 otherwise. outputDir must be set
// before any drawing runs; each group then writes its own files and prints each name with its
// pixel size.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-images DIR\n");
        return 2;
    }
    outputDir = argv[1];
    tabIcons();
    bars();
    tutorials();
    avatarAndThumb();
    shareIcons();
    arrow();
    bubbles();
    memberScreens();
    barButtons();
}
