#pragma once
// Fonts by name and size. Names such as "STHeitiSC-Medium" and "Helvetica-Bold"
// resolve through the fontconfig aliases shipped in resources/fonts/fonts.conf.
#include <string>

namespace kit {

struct Font {
    std::string name;  // a family, or one of the aliased names
    float size = 12;   // in points
    bool bold = false;

    static Font named(std::string name, float size) { return {std::move(name), size, false}; }
    static Font systemFont(float size) { return {systemFamily, size, false}; }
    static Font boldSystemFont(float size) { return {systemFamily, size, true}; }
    static constexpr const char* systemFamily = "kelva-system";

    bool operator==(const Font&) const = default;
};

}  // namespace kit
