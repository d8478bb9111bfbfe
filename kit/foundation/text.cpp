/*
 * These functions implement the client's text helpers. There is a printf-like formatter over a
 * typed argument list, two percent escapers and a validating unescaper, and a strict UTF-8 check.
 * There is also an atoi-like parser with clamped overflow, plus UUID, base64 and local date-time
 * helpers. formatArgs copies each conversion's flags, width and precision into a spec and drops
 * its length modifiers. It then hands one converted argument at a time to snprintf through
 * printfOne. Both escapers share escapeExcept and differ only in which bytes they keep.
 * percentUnescape decodes every escape, then requires the whole result to pass isValidUtf8. glib
 * supplies UUIDs, base64 encoding, UTF-8 repair and local time, while base64 decoding is done
 * here.
 */
#include "kit/foundation/text.h"

#include <glib.h>
#include "kit/foundation/glib_owner.h"

#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace kit {
namespace {

// Formats one value with a single-conversion spec. It first writes into a 128-byte buffer. Only
// when snprintf reports a longer result does it write again into a string of exactly that length
// plus the terminator, which is then trimmed off. A negative return gives an empty string.
std::string printfOne(const std::string& spec, auto value) {
    char buffer[128];
    int n = std::snprintf(buffer, sizeof buffer, spec.c_str(), value);
    if (n < 0) return {};
    if (static_cast<size_t>(n) < sizeof buffer) return std::string(buffer, n);
    std::string out(n + 1, '\0');
    std::snprintf(out.data(), out.size(), spec.c_str(), value);
    out.resize(n);
    return out;
}

// For example, 0.1 prints as "0.1" at 15 digits and reads back equal, so that text is kept. A
// value that needs more digits falls back to 17, which is enough for any double to read back.
std::string realText(double d) {
    // Shortest form that reads back the same, as an object description would.
    std::string out = printfOne(std::string("%.15g"), d);
    if (std::strtod(out.c_str(), nullptr) != d) out = printfOne(std::string("%.17g"), d);
    return out;
}

// What "%@" and "%s" print: strings as they are, numbers as decimal text, and "(null)" for an
// absent or missing argument.
std::string objectText(const FormatArg* arg) {
    if (!arg) return "(null)";
    switch (arg->kind) {
    case FormatArg::Kind::String: return arg->s;
    case FormatArg::Kind::Absent: return "(null)";
    case FormatArg::Kind::Signed: return std::to_string(arg->i);
    case FormatArg::Kind::Unsigned: return std::to_string(arg->u);
    case FormatArg::Kind::Real: return realText(arg->d);
    }
    return "(null)";
}

// The argument as a signed integer for integer conversions. Reals truncate toward zero, strings
// use the leading-integer rule, and absent gives 0.
std::int64_t asSigned(const FormatArg* arg) {
    if (!arg) return 0;
    switch (arg->kind) {
    case FormatArg::Kind::Signed: return arg->i;
    case FormatArg::Kind::Unsigned: return static_cast<std::int64_t>(arg->u);
    case FormatArg::Kind::Real: return static_cast<std::int64_t>(arg->d);
    case FormatArg::Kind::String: return leadingInteger(arg->s);
    case FormatArg::Kind::Absent: return 0;
    }
    return 0;
}

// Strings and absent values read as 0 for the real conversions.
double asReal(const FormatArg* arg) {
    if (!arg) return 0;
    switch (arg->kind) {
    case FormatArg::Kind::Real: return arg->d;
    case FormatArg::Kind::Signed: return static_cast<double>(arg->i);
    case FormatArg::Kind::Unsigned: return static_cast<double>(arg->u);
    default: return 0;
    }
}

// The '\0' test is needed because strchr finds the terminator itself, which would make the end of
// the text count as a member of the set.
bool oneOf(const char* set, char c) { return c != '\0' && std::strchr(set, c) != nullptr; }

bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

// -1 marks a non-hex character, which percentUnescape rejects.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Walks the format once and consumes arguments left to right through take(). Extra arguments are
// ignored, and a missing one reaches the converters as null.
std::string formatArgs(std::string_view fmt, const std::vector<FormatArg>& args) {
    std::string out;
    size_t next = 0;
    auto take = [&]() -> const FormatArg* { return next < args.size() ? &args[next++] : nullptr; };

    for (size_t i = 0; i < fmt.size(); ++i) {
        char c = fmt[i];
        if (c != '%') {
            out += c;
            continue;
        }
        // start remembers the '%' so that an unfinished or unknown conversion can be copied
        // unchanged.
        size_t start = i++;
        // flags, width, precision, length: handed to printf as they stand
        std::string spec = "%";
        while (i < fmt.size() && oneOf("-+ #0", fmt[i])) spec += fmt[i++];
        while (i < fmt.size() && std::isdigit(static_cast<unsigned char>(fmt[i]))) spec += fmt[i++];
        if (i < fmt.size() && fmt[i] == '.') {
            spec += fmt[i++];
            while (i < fmt.size() && std::isdigit(static_cast<unsigned char>(fmt[i]))) spec += fmt[i++];
        }
        while (i < fmt.size() && oneOf("hlqzjt", fmt[i])) ++i;
        // A format that ends inside a conversion, as in "end %", is copied from its '%' as plain
        // text.
        if (i >= fmt.size()) {
            out.append(fmt.substr(start));
            break;
        }
        switch (fmt[i]) {
        case '%': out += '%'; break;
        case '@':
        case 's': out += objectText(take()); break;
        case 'd':
        // Length modifiers were skipped above because each integer branch appends its own 64-bit
        // length. For example, "%05d" with 42 becomes "%05" PRId64 and prints "00042", and "%ld"
        // loses its 'l' so the length is not doubled.
        case 'i': out += printfOne(spec + PRId64, asSigned(take())); break;
        // Unsigned conversions reinterpret the bits of the signed value.
        case 'u': out += printfOne(spec + PRIu64, static_cast<std::uint64_t>(asSigned(take()))); break;
        case 'x': out += printfOne(spec + PRIx64, static_cast<std::uint64_t>(asSigned(take()))); break;
        case 'X': out += printfOne(spec + PRIX64, static_cast<std::uint64_t>(asSigned(take()))); break;
        case 'f':
        case 'g':
        case 'e':
        case 'F':
        case 'G':
        case 'E': out += printfOne(spec + fmt[i], asReal(take())); break;
        // No argument is consumed here, so later conversions keep their arguments.
        default: out.append(fmt.substr(start, i - start + 1)); break;  // not ours: left as it is
        }
    }
    return out;
}

namespace {

// Every byte that `keep` refuses as %XX (upper-case hex).
template <typename Keep>
std::string escapeExcept(std::string_view text, Keep keep) {
    // Upper-case digits are indexed by the high and low nibble; a space, 0x20, becomes "%20".
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (keep(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

}  // namespace

std::string addressEscape(std::string_view text) {
    static const std::string_view kept = "-_.!~*'();/?:@&=+$,";
    return escapeExcept(text, [](unsigned char c) {
        // The c < 0x80 test keeps isalnum from accepting high bytes under a non-C locale, so each
        // UTF-8 byte of "咔" is escaped, giving %E5%92%94.
        return (c < 0x80 && std::isalnum(c)) || kept.find(static_cast<char>(c)) != std::string_view::npos;
    });
}

// Only ASCII letters change. Bytes of multi-byte UTF-8 lie outside 'A' to 'Z' and are never
// touched.
std::string asciiLower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string percentEscape(std::string_view text) {
    return escapeExcept(text, [](unsigned char c) { return isUnreserved(c); });
}

// Decodes in one pass and validates at the end, because a single escape can be one byte of a
// multi-byte character. A "+" is never turned into a space.
std::optional<std::string> percentUnescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // An escape needs two more characters, so "100%" and "%4" stop here.
        if (i + 2 >= text.size()) return std::nullopt;
        int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        // Skipping the two hex digits means a decoded "%" is never read again, so "%252F" gives
        // "%2F", not "/".
        i += 2;
    }
    if (!isValidUtf8(out)) return std::nullopt;
    return out;
}

// Digits accumulate in 64 bits and are capped as they go, so no run of digits can overflow.
// Parsing stops at the first non-digit.
std::int32_t leadingInteger(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && oneOf(" \t\n\r\f\v", text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::int64_t value = 0;
    constexpr std::int64_t limit = std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Capping at 2^31 instead of stopping lets "-2147483648" reach INT32_MIN exactly after
        // negation, while any longer run of digits still ends at the same cap.
        if (value > limit) value = limit;  // keep going: the rest are digits too
    }
    if (negative) value = -value;
    // Only a positive capped value exceeds the range, so "2147483648" gives INT32_MAX.
    if (value > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

std::string validUtf8(std::string_view text) {
    // Valid text with no NUL byte is returned as a copy; anything else goes to g_utf8_make_valid.
    if (isValidUtf8(text) && text.find('\0') == std::string_view::npos) return std::string(text);
    GCharOwner valid(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())));
    return textOf(valid);
}

// Decodes each multi-byte sequence to its code point, so overlong forms, surrogates and values
// past U+10FFFF are rejected as well as malformed byte patterns.
bool isValidUtf8(std::string_view text) {
    size_t i = 0;
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    while (i < text.size()) {
        unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra;
        std::uint32_t cp, min;
        if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
            min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
            min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
            min = 0x10000;
        } else return false;
        // All the extra bytes must lie inside the text. "\xE5\x92" needs two extra bytes and has
        // only one.
        if (i + extra >= text.size()) return false;
        for (int k = 1; k <= extra; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // min catches overlong forms: C0 AF decodes to 0x2F, which is below 0x80. ED A0 80 decodes
        // to the surrogate 0xD800.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

std::string makeUUID() {
    GCharOwner raw(g_uuid_string_random());
    std::string out = textOf(raw);
    // glib's UUID text is lower-case hex; each character is upper-cased here.
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string base64Encode(std::string_view bytes) {
    GCharOwner raw(g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size()));
    return textOf(raw);
}

// Decodes strictly. The length must be a multiple of four, '=' may fill only the last one or two
// slots of the final group, and any character outside the alphabet fails.
std::optional<std::string> base64Decode(std::string_view text) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    if (text.size() % 4 != 0) return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        bool last = i + 4 == text.size();
        int v[4];
        int padding = 0;
        for (int k = 0; k < 4; ++k) {
            char c = text[i + k];
            // Padding counts as zero bits and shortens the output of the final group.
            if (c == '=' && last && k >= 2) {
                v[k] = 0;
                ++padding;
                continue;
            }
            if (padding) return std::nullopt;  // data after padding
            v[k] = value(c);
            if (v[k] < 0) return std::nullopt;
        }
        // Four 6-bit values form 24 bits, written as up to three bytes. For "YQ==" the values are
        // 24 and 16, so the first byte is (24 << 2) | (16 >> 4) = 97, which is 'a', and the two
        // '=' drop the other two bytes.
        std::uint32_t n = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
        out += static_cast<char>(n >> 16);
        if (padding < 2) out += static_cast<char>((n >> 8) & 0xFF);
        if (padding < 1) out += static_cast<char>(n & 0xFF);
    }
    return out;
}

std::string localizedDateTime(std::chrono::system_clock::time_point when) {
    // Sub-second parts are dropped. glib returns null for a time outside its range, which gives an
    // empty string.
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch()).count();
    GOwned<GDateTime, g_date_time_unref> local(g_date_time_new_from_unix_local(static_cast<gint64>(seconds)));
    if (!local) return {};
    GCharOwner text(g_date_time_format(local.get(), "%x %X"));
    return textOf(text);
}

}  // namespace kit
