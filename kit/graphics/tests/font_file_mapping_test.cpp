/*
 * Counts font-file lines in /proc/self/maps to check three things. Shaping and drawing share one
 * mapping per font file. FreeType faces and HarfBuzz blobs of one file keep that mapping until the
 * last of them is released. Paths that are no font fail as the libraries' own functions fail and
 * leave nothing mapped. The second test may find the file already mapped, so it compares against
 * the count it finds at its start.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include "kit/graphics/image_context.h"
#include "kit/graphics/tests/font_match.h"
#include "kit/graphics/text.h"

namespace kit {
namespace {

// How many mappings of each font file the process has.
std::map<std::string, int> fontFileMappings() {
    // Each maps line is one mapped region, and its path starts at the first slash. Only paths
    // ending in one of the four suffixes, all four characters long, are counted, so a file spread
    // over several regions counts more than once.
    std::map<std::string, int> count;
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        auto slash = line.find('/');
        if (slash == std::string::npos) continue;
        std::string path = line.substr(slash);
        for (const char* end : {".ttf", ".otf", ".ttc", ".pfb"})
            if (path.size() > 4 && path.compare(path.size() - 4, 4, end) == 0) ++count[path];
    }
    return count;
}

int mappingsOf(const std::string& path) {
    auto all = fontFileMappings();
    auto found = all.find(path);
    // A file that is not mapped counts 0.
    return found == all.end() ? 0 : found->second;
}

// The file fontconfig gives for the client's Chinese text.
std::string chineseFontFile() {
    // An empty string means fontconfig picked no font or the match names no file.
    return withFontMatch("STHeitiSC-Medium", "zh-cn", [](FcPattern* match) {
        FcChar8* file = nullptr;
        if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
            return std::string(reinterpret_cast<const char*>(file));
        return std::string();
    });
}

// The libraries' own functions, which the client's replace.
template <typename Function>
Function libraryFunction(const char* name) {
    // RTLD_NEXT finds the next definition after this object in lookup order, so this reaches the
    // library's function even when the program defines one of the same name; the result is null if
    // none exists.
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

TEST(FontFileMapping, ShapingAndDrawingShareOneMappingOfEachFile) {
    BitmapContext bitmap(300, 60);
    drawText(bitmap.context(), "骚年，我刚刚发现了一款基友必备神器 Kelva", Rect(0, 0, 300, 60),
             Font::named("STHeitiSC-Medium", 20), Color::rgb(0, 0, 0));
    drawText(bitmap.context(), "首页 Helvetica", Rect(0, 30, 300, 30), Font::named("Helvetica-Bold", 14),
             Color::rgb(0, 0, 0));
    auto mappings = fontFileMappings();
    ASSERT_FALSE(mappings.empty());
    // The Chinese font file must be among those mapped, so the test cannot pass with nothing to
    // count.
    ASSERT_TRUE(mappings.count(chineseFontFile())) << chineseFontFile();
    // Any count above 1 means a second mapping of the same file.
    for (const auto& [path, count] : mappings) EXPECT_EQ(count, 1) << path;
}

TEST(FontFileMapping, TheMappingGoesWithItsLastUser) {
    std::string path = chineseFontFile();
    ASSERT_FALSE(path.empty());
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    int before = mappingsOf(path);  // the text drawing above may hold it already

    FT_Face first = nullptr, second = nullptr;
    ASSERT_EQ(FT_New_Face(library, path.c_str(), 0, &first), 0);
    // Face index 1 opens only if the file is a collection; both faces and the HarfBuzz blob read
    // the same file.
    ASSERT_EQ(FT_New_Face(library, path.c_str(), 1, &second), 0);  // another face of the collection
    hb_blob_t* blob = hb_blob_create_from_file(path.c_str());
    hb_face_t* shaping = hb_face_create(blob, 0);
    // The glyph counts show that each library really read the file.
    EXPECT_GT(hb_face_get_glyph_count(shaping), 1000u);
    EXPECT_GT(first->num_glyphs, 1000);
    // Two faces and a blob together still make a single mapping.
    EXPECT_EQ(mappingsOf(path), 1);

    FT_Done_Face(first);
    hb_face_destroy(shaping);
    hb_blob_destroy(blob);
    EXPECT_EQ(mappingsOf(path), 1);  // the second face still reads it
    // The remaining face can still look up a glyph, so the mapping outlived the released users.
    EXPECT_GT(FT_Get_Char_Index(second, U'图'), 0u);
    FT_Done_Face(second);
    // Releasing the last user brings the count back to what it was when this test began.
    EXPECT_EQ(mappingsOf(path), before);
    FT_Done_FreeType(library);
}

TEST(FontFileMapping, WhatIsNoFontFailsAsTheLibrariesFailItAndStaysUnmapped) {
    char folder[] = "/tmp/kelva-fonts.XXXXXX";
    ASSERT_TRUE(mkdtemp(folder));
    // Four paths that are no font: a text file, an empty file, a missing file and the folder
    // itself.
    std::string dir = folder, text = dir + "/not-a-font.ttf", empty = dir + "/empty.ttf";
    std::ofstream(text) << "this is no font";
    // The braces make a temporary that creates the empty file, whereas parentheses would declare a
    // variable named empty.
    std::ofstream{empty};
    auto ownFace = libraryFunction<FT_Error (*)(FT_Library, const char*, FT_Long, FT_Face*)>("FT_New_Face");
    auto ownBlob = libraryFunction<hb_blob_t* (*)(const char*)>("hb_blob_create_from_file");
    ASSERT_TRUE(ownFace && ownBlob);
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    for (const std::string& path : {text, empty, dir + "/missing.ttf", dir}) {
        FT_Face face = nullptr, theirs = nullptr;
        FT_Error error = FT_New_Face(library, path.c_str(), 0, &face);
        EXPECT_NE(error, 0) << path;
        // The error must equal what the library's own FT_New_Face gives for the same path.
        EXPECT_EQ(error, ownFace(library, path.c_str(), 0, &theirs)) << path;
        EXPECT_EQ(face, nullptr) << path;
        hb_blob_t* blob = hb_blob_create_from_file(path.c_str());
        hb_blob_t* theirBlob = ownBlob(path.c_str());
        // Each blob must be as long as the one the library's own function makes of the same path.
        EXPECT_EQ(hb_blob_get_length(blob), hb_blob_get_length(theirBlob)) << path;
        hb_blob_destroy(blob);
        hb_blob_destroy(theirBlob);
        // A failed open leaves no mapping behind.
        EXPECT_EQ(mappingsOf(path), 0) << path;
    }
    FT_Done_FreeType(library);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kit
