#pragma once
// Fontconfig's choice for a family name, with the client's aliases loaded.
#include <fontconfig/fontconfig.h>
#include "kit/graphics/text.h"

namespace kit {

// Calls read(match) with the font fontconfig picks for `family` (in `language`
// when given), nullptr when it picks none, and answers what read answers.
template <typename Read>
auto withFontMatch(const char* family, const char* language, Read read) {
    measureText("x", Font::systemFont(12), {kUnlimited, kUnlimited});  // loads the aliases
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    if (language) FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(language));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    auto answer = read(match);
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return answer;
}

}  // namespace kit
