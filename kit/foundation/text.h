#pragma once
// Text helpers shared by the whole client.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

// One argument of format(): absent strings write "(null)".
struct FormatArg {
    enum class Kind { String, Absent, Signed, Unsigned, Real } kind = Kind::Absent;
    std::string s;
    std::int64_t i = 0;
    std::uint64_t u = 0;
    double d = 0;
    FormatArg(const std::string& v) : kind(Kind::String), s(v) {}
    FormatArg(const char* v) : kind(v ? Kind::String : Kind::Absent), s(v ? v : "") {}
    FormatArg(std::string_view v) : kind(Kind::String), s(v) {}
    FormatArg(const std::optional<std::string>& v) : kind(v ? Kind::String : Kind::Absent), s(v.value_or("")) {}
    FormatArg(int v) : kind(Kind::Signed), i(v) {}
    FormatArg(long v) : kind(Kind::Signed), i(v) {}
    FormatArg(long long v) : kind(Kind::Signed), i(v) {}
    FormatArg(unsigned v) : kind(Kind::Unsigned), u(v) {}
    FormatArg(unsigned long v) : kind(Kind::Unsigned), u(v) {}
    FormatArg(unsigned long long v) : kind(Kind::Unsigned), u(v) {}
    FormatArg(double v) : kind(Kind::Real), d(v) {}
    FormatArg(bool v) : kind(Kind::Signed), i(v ? 1 : 0) {}
};

// "%@" (string, "(null)" when absent), "%d", "%i", "%ld", "%u", "%lu", "%f", "%.Nf", "%%".
std::string formatArgs(std::string_view fmt, const std::vector<FormatArg>& args);
template <class... A>
std::string format(std::string_view fmt, const A&... a) {
    return formatArgs(fmt, {FormatArg(a)...});
}

// Percent escaping of UTF-8 bytes: unreserved characters (A-Z a-z 0-9 - . _ ~) stay,
// every other byte becomes %XX (upper-case hex).
std::string percentEscape(std::string_view text);

// A-Z as a-z; every other byte as it is (names of schemes, header fields).
std::string asciiLower(std::string text);
// Percent escaping of what may not stand in an address (RFC 2396): letters,
// digits, "-_.!~*'()" and ";/?:@&=+$," stay, every other byte becomes %XX.
std::string addressEscape(std::string_view text);
// Every %XX replaced ("+" kept); absent on a malformed escape or invalid UTF-8.
std::optional<std::string> percentUnescape(std::string_view text);

// Leading decimal integer: white space skipped, optional sign, digits up to the
// first other character, clamped to 32 bits; no digits give 0.
std::int32_t leadingInteger(std::string_view text);

bool isValidUtf8(std::string_view text);
// The text with every byte that is not part of valid UTF-8 (and every NUL)
// replaced by U+FFFD: text from outside, made safe to show.
std::string validUtf8(std::string_view text);

// A random UUID in upper-case 8-4-4-4-12 form.
std::string makeUUID();

std::string base64Encode(std::string_view bytes);
// Absent when the text is not valid base64.
std::optional<std::string> base64Decode(std::string_view text);

// A date and time in the current locale's own representation (its preferred date,
// then its preferred time of day), in the local time zone.
std::string localizedDateTime(std::chrono::system_clock::time_point when);

}  // namespace kit
