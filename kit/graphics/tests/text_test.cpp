/*
 * Checks text handling through fontconfig and the drawing context. Font names resolve to installed
 * families, and measureText gives whole-point sizes that wrap, cap lines and truncate within the
 * bounds asked. drawText inks only inside its rect and places lines by alignment, and a text of
 * thousands of paragraphs measures and draws like a short one. matched reads fontconfig's pick
 * through withFontMatch, which loads the program's aliases first.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include "kit/graphics/tests/font_match.h"
#include "kit/graphics/text.h"
#include "tests/support/pixels.h"

namespace kit {
namespace {

// The text has no ASCII spaces, so wrapping it at 66 points has to break between characters.
const std::string welcome = "骚年，我刚刚发现了一款基友必备神器，咔咔玩家圈，好基友，一辈子。";

// The family fontconfig picks for a name, and whether it is bold.
std::pair<std::string, bool> matched(const char* name) {
    // With no match, the family stays empty and bold stays false; a weight at or above
    // FC_WEIGHT_BOLD counts as bold.
    return withFontMatch(name, nullptr, [](FcPattern* match) {
        FcChar8* family = nullptr;
        int weight = 0;
        std::pair<std::string, bool> answer;
        if (match && FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch)
            answer.first = reinterpret_cast<const char*>(family);
        if (match && FcPatternGetInteger(match, FC_WEIGHT, 0, &weight) == FcResultMatch)
            answer.second = weight >= FC_WEIGHT_BOLD;
        return answer;
    });
}

TEST(FontAliases, NamesResolveToInstalledFonts) {
    using Match = std::pair<std::string, bool>;
    // Both Chinese names land on one regular family, and the bold name differs from the plain one
    // only in weight.
    EXPECT_EQ(matched("STHeitiSC-Medium"), Match("Noto Sans CJK SC", false));
    EXPECT_EQ(matched(Font::systemFamily), Match("Noto Sans CJK SC", false));
    EXPECT_EQ(matched("Helvetica-Bold"), Match("Nimbus Sans", true));
    EXPECT_EQ(matched("Helvetica"), Match("Nimbus Sans", false));
}

TEST(TextMeasurement, ChineseTextHasASizeInEveryAliasedFont) {
    for (const Font& font : {Font::named("STHeitiSC-Medium", 20), Font::systemFont(12), Font::boldSystemFont(14),
                             Font::named("Helvetica-Bold", 11)}) {
        Size size = measureText("咔咔玩家圈", font, {kUnlimited, kUnlimited});
        // Five full-width characters are about five font sizes wide, so they exceed four; a height
        // under two sizes means a single line.
        EXPECT_GT(size.width, font.size * 4) << font.name;  // five full-width characters
        EXPECT_GE(size.height, font.size) << font.name;
        EXPECT_LT(size.height, font.size * 2) << font.name;
        // Widths are rounded up to whole points.
        EXPECT_EQ(size.width, std::ceil(size.width));
    }
    // Empty text measures 0 x 0 even when bounds are given.
    EXPECT_EQ(measureText("", Font::systemFont(12), {100, 100}), (Size{0, 0}));
}

TEST(TextMeasurement, WrapsInsideTheWidth) {
    Font font = Font::systemFont(12);
    // This is the height of one line, the unit for the checks below.
    Size line = measureText("9", font, {66, kUnlimited});
    Size wrapped = measureText(welcome, font, {66, kUnlimited});
    EXPECT_LE(wrapped.width, 66);
    EXPECT_GE(wrapped.height, line.height * 4);
    // Only whole lines within the height, and never more than asked for.
    Size twoLines = measureText(welcome, font, {66, line.height * 2 + 1});
    // A limit of two lines plus one point gives more than one line but never a third.
    EXPECT_GT(twoLines.height, line.height);
    EXPECT_LE(twoLines.height, line.height * 2);
    // A line limit of 1 gives one line, however much room is left.
    EXPECT_EQ(measureText(welcome, font, {66, kUnlimited}, LineBreak::WordWrap, 1).height, line.height);
    EXPECT_EQ(measureText(welcome, font, {66, 1}).height, line.height);  // at least one line
}

TEST(TextMeasurement, MiddleTruncationStaysOnOneLineInsideTheWidth) {
    Font title = Font::named("Helvetica-Bold", 11);
    // With no width limit, the single line is the text's full width, which must exceed 56 for
    // truncation to happen.
    Size natural = measureText(welcome, title, {kUnlimited, kUnlimited}, LineBreak::TruncateMiddle, 1);
    Size truncated = measureText(welcome, title, {56, kUnlimited}, LineBreak::TruncateMiddle, 1);
    EXPECT_GT(natural.width, 56);
    EXPECT_LE(truncated.width, 56);
    EXPECT_GT(truncated.width, 0);
    // Truncation keeps the height of one line.
    EXPECT_EQ(truncated.height, natural.height);
    // Text that already fits keeps that same height.
    EXPECT_EQ(measureText("首页", title, {56, kUnlimited}, LineBreak::TruncateMiddle, 1).height, natural.height);
}

TEST(TextDrawing, DrawsInTheColourInsideTheRectOnly) {
    Font font = Font::systemFont(20);
    Size one = measureText("图", font, {kUnlimited, kUnlimited});
    BitmapContext bitmap(200, 100);
    // Room for one line only: the second line must not show.
    drawText(bitmap.context(), "图图图图图图图图图图", Rect(10, 10, one.width * 3, one.height + 2), font,
             Color::rgb(1, 0, 0));
    int inside = 0, outside = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) {
            Color c = bitmap.pixel(x, y);
            // Only inked pixels are checked, and each must be the text colour.
            if (c.alpha == 0) continue;
            EXPECT_NEAR(c.red, 1, 0.02);
            EXPECT_NEAR(c.green, 0, 0.02);
            // This is the same rect as the one drawn into; any hit outside it means ink escaped.
            bool in = Rect(10, 10, one.width * 3, one.height + 2).contains({float(x), float(y)});
            (in ? inside : outside)++;
        }
    EXPECT_GT(inside, 50);
    EXPECT_EQ(outside, 0);
}

TEST(TextDrawing, AlignmentPlacesTheLine) {
    Font font = Font::systemFont(16);
    // Scans column by column, so the result is the leftmost inked x, or -1 if nothing was drawn.
    auto leftmostInk = [&](TextAlignment alignment) {
        BitmapContext bitmap(200, 30);
        drawText(bitmap.context(), "好玩", Rect(0, 0, 200, 30), font, Color::white(1), LineBreak::WordWrap, alignment);
        for (int x = 0; x < 200; ++x)
            for (int y = 0; y < 30; ++y)
                if (bitmap.pixel(x, y).alpha > 0) return x;
        return -1;
    };
    int left = leftmostInk(TextAlignment::Left), center = leftmostInk(TextAlignment::Center),
        right = leftmostInk(TextAlignment::Right);
    EXPECT_GE(left, 0);
    EXPECT_LT(left, 5);
    // Two 16-point glyphs are about 32 points wide, so centred in 200 they start near 84, and
    // right-aligned near 168.
    EXPECT_GT(center, 70);
    EXPECT_LT(center, 90);
    EXPECT_GT(right, 160);
}

}  // namespace
}  // namespace kit

namespace kit {
namespace {

// A long text of many lines is laid out paragraph by paragraph: the same lines,
// the same heights, the same first lines drawn as a short text of them.
TEST(TextMeasurement, LongTextsOfManyParagraphsMeasureAndDrawAsShortOnes) {
    // Three copies of the line are compared with three thousand.
    const std::string line = "第一行：修复了一些问题，提升了稳定性。";
    std::string shortText, longText;
    for (int i = 0; i < 3; ++i) shortText += line + "\n";
    for (int i = 0; i < 3000; ++i) longText += line + "\n";
    Font font = Font::systemFont(14);
    Size one = measureText(line, font, {240, kUnlimited});
    Size many = measureText(longText, font, {240, kUnlimited});
    EXPECT_EQ(many.width, one.width);
    // Each line ends in a newline, so the text has 3001 lines, the last one empty; half a point
    // per line is allowed.
    EXPECT_NEAR(many.height, one.height * 3001, 3001 * 0.5) << "3000 lines and the empty last one";

    for (auto alignment : {TextAlignment::Left, TextAlignment::Center}) {
        // Both bitmaps are 60 high, so only the first lines show, and they must match pixel for
        // pixel.
        BitmapContext a(240, 60), b(240, 60);
        drawText(a.context(), shortText, Rect(0, 0, 240, 60), font, Color::white(0), LineBreak::WordWrap, alignment);
        drawText(b.context(), longText, Rect(0, 0, 240, 60), font, Color::white(0), LineBreak::WordWrap, alignment);
        int differing = 0, inked = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 240; ++x) {
                inked += a.pixel(x, y).alpha > 0;
                differing += !near(a.pixel(x, y), b.pixel(x, y));
            }
        // Enough ink is required that the comparison is not between two blank bitmaps.
        EXPECT_GT(inked, 200);
        EXPECT_EQ(differing, 0) << int(alignment);
    }
}

}  // namespace
}  // namespace kit
