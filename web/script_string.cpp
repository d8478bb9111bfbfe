/*
 * Builds the body of a double-quoted script string one byte at a time. Bytes that could end or
 * change the literal are escaped, and every other byte is copied as it is, including multibyte
 * UTF-8.
 */
#include "web/script_string.h"

#include <cstdio>

std::string scriptStringContent(const std::optional<std::string>& value) {
    // Absent input writes the six characters (null) rather than nothing, so the script sees that
    // text.
    if (!value) return "(null)";
    const std::string& text = *value;
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '"': out += "\\\""; continue;
        case '\\': out += "\\\\"; continue;
        case '\n': out += "\\n"; continue;
        case '\r': out += "\\r"; continue;
        case '\t': out += "\\t"; continue;
        case '/':
            // "</script>" must not end an enclosing script element.
            out += (i > 0 && text[i - 1] == '<') ? "\\/" : "/";
            continue;
        default: break;
        }
        if (c < 0x20 || c == 0x7f) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
                    static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
            // Line and paragraph separators end a string literal in older engines.
            out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
            i += 2;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}
