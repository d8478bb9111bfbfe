/*
 * Table-driven tests pin down what the text helpers do. A decoding failure is expected as an
 * absent result. Each escaping row is also fed back through percentUnescape to show that the
 * escaped form round trips. The UUID and base64 tests check the form, uniqueness, and strict
 * rejection of malformed input. Each failing row prints its input so it can be found.
 */
#include "kit/foundation/text.h"

#include <gtest/gtest.h>

#include <climits>
#include <regex>
#include <set>

using namespace kit;

TEST(PercentUnescape, Table) {
    // One row. out is std::nullopt where decoding must fail as a whole rather than yield a partial
    // string.
    struct Case {
        std::string in;
        std::optional<std::string> out;
    };
    // The failing rows cover both ways percentUnescape can fail. Some are malformed escapes: a
    // bare "%" at the end, one hex digit, non-hex digits, or in "%%41" a "%" followed by another
    // "%". The others decode to bytes that are not valid UTF-8.
    const Case cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"a+b", "a+b"},                // "+" is not a space
        {"%2F%3F%3D%26%25", "/?=&%"},  // reserved characters decoded too
        {"%e5%92%94", "咔"},           // lower-case hex, bytes read as UTF-8
        {"%E5%92%94%E5%92%94%E7%8E%A9", "咔咔玩"},
        {"咔%20咔", "咔 咔"},    // raw UTF-8 around an escape
        {"%252F", "%2F"},        // decoded once only
        {"100%", std::nullopt},  // "%" at the end
        {"%4", std::nullopt},    // one digit
        {"%zz", std::nullopt},   // not hex
        {"%%41", std::nullopt},
        {"%E5%92", std::nullopt},     // cut UTF-8 sequence
        {"%FF", std::nullopt},        // never valid UTF-8
        {"%C0%AF", std::nullopt},     // overlong "/"
        {"%ED%A0%80", std::nullopt},  // surrogate
    };
    for (const auto& c : cases) EXPECT_EQ(percentUnescape(c.in), c.out) << "input: " << c.in;
}

TEST(PercentEscape, Table) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"AZaz09-._~", "AZaz09-._~"},
        {"a b", "a%20b"},
        {"/?=&+%", "%2F%3F%3D%26%2B%25"},
        {"咔", "%E5%92%94"},
        {"{\"k\":\"v\"}", "%7B%22k%22%3A%22v%22%7D"},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(percentEscape(in), out) << "input: " << in;
        // Every escaped output must decode back to the exact input, so escaping loses nothing.
        EXPECT_EQ(percentUnescape(out), in);
    }
}

TEST(AddressEscape, Table) {
    const std::pair<std::string, std::string> cases[] = {
        {"http://a/b?c=1&d=2", "http://a/b?c=1&d=2"},
        {"qqlogin={\"k\":\"v w\"}", "qqlogin=%7B%22k%22:%22v%20w%22%7D"},
        {"%#<>\\^`|[]", "%25%23%3C%3E%5C%5E%60%7C%5B%5D"},
        {"咔", "%E5%92%94"},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(addressEscape(in), out) << "input: " << in;
        // addressEscape keeps ':' and '&' but escapes '%' itself as %25, so percentUnescape
        // restores the input exactly.
        EXPECT_EQ(percentUnescape(out), in);
    }
}

TEST(LeadingInteger, Table) {
    const std::pair<std::string, std::int32_t> cases[] = {
        {"42", 42},
        {"  -17xyz", -17},
        {"+5", 5},
        {"\t\n 7 8", 7},
        {"007", 7},
        {"", 0},
        {"abc", 0},
        {"- 5", 0},
        {"0x1A", 0},
        {"%31", 0},  // an escaped digit is no digit
        {"３", 0},   // full-width digit
        {"2147483647", INT32_MAX},
        {"2147483648", INT32_MAX},
        {"99999999999999999999999", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"-99999999999", INT32_MIN},
    };
    // "2147483648" is one past INT32_MAX and clamps to it, while "-2147483648" fits exactly
    // because the negative range is one larger. "%31" and a full-width digit stop at their first
    // byte and give 0.
    for (const auto& [in, out] : cases) EXPECT_EQ(leadingInteger(in), out) << "input: " << in;
}

TEST(Format, Table) {
    struct Case {
        std::string fmt;
        std::vector<FormatArg> args;
        std::string out;
    };
    // An absent optional, a null C string and a missing argument all print "(null)", while an
    // empty std::string prints nothing. A lone "%" at the end is copied as it stands.
    const Case cases[] = {
        {"%@", {std::optional<std::string>()}, "(null)"},
        {"%@", {static_cast<const char*>(nullptr)}, "(null)"},
        {"%@", {}, "(null)"},         // missing argument
        {"%@", {std::string()}, ""},  // empty is not absent
        {"a%@b%@c", {std::optional<std::string>(), "x"}, "a(null)bxc"},
        {"status=%@", {7}, "status=7"},
        {"%@", {2.5}, "2.5"},
        {"%d/%i/%ld", {-5, 6, 7L}, "-5/6/7"},
        {"%u %lu", {3u, 4ul}, "3 4"},
        {"%05d", {42}, "00042"},
        {"%.2f", {3.14159}, "3.14"},
        {"100%%", {}, "100%"},
        {"{mac:%@}", {"ABC"}, "{mac:ABC}"},
        {"咔%@", {"咔"}, "咔咔"},
        {"end %", {}, "end %"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatArgs(c.fmt, c.args), c.out) << "format: " << c.fmt;
    // format() wraps each argument in a FormatArg, so a std::optional and an int can be mixed in
    // one call.
    EXPECT_EQ(format("%@ %d", std::optional<std::string>("a"), 1), "a 1");
}

TEST(Utf8, Validation) {
    EXPECT_TRUE(isValidUtf8(""));
    EXPECT_TRUE(isValidUtf8("咔咔玩家圈 😀"));
    // The length is given explicitly so that the NUL byte is part of the view. It is a one-byte
    // code point and passes.
    EXPECT_TRUE(isValidUtf8(std::string("a\0b", 3)));
    EXPECT_FALSE(isValidUtf8("\xE5\x92"));
    // F4 90 80 80 decodes to 0x110000, one past the Unicode range.
    EXPECT_FALSE(isValidUtf8("\xF4\x90\x80\x80"));  // beyond U+10FFFF
}

TEST(UUID, UpperCaseAndRandom) {
    std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 20; ++i) {
        std::string uuid = makeUUID();
        EXPECT_TRUE(std::regex_match(uuid, form)) << uuid;
        seen.insert(uuid);
    }
    // Twenty distinct values show that each call draws a fresh random UUID.
    EXPECT_EQ(seen.size(), 20u);
}

TEST(Base64, RoundTripAndErrors) {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    // Length 1 needs two '=', length 2 needs one, and lengths 0 and 3 need none. Length 256 covers
    // every byte value.
    for (size_t n : {0u, 1u, 2u, 3u, 256u})
        EXPECT_EQ(base64Decode(base64Encode(bytes.substr(0, n))), bytes.substr(0, n));
    EXPECT_EQ(base64Encode("a"), "YQ==");
    EXPECT_EQ(base64Decode("YQ=="), "a");
    // "abc" is not a multiple of four. "Y===" has '=' in the second slot. "YQ=a" has data after
    // padding. "Y!==" has a character outside the alphabet. "=AAA" starts with padding.
    for (const char* bad : {"abc", "Y===", "YQ=a", "Y!==", "=AAA"}) EXPECT_EQ(base64Decode(bad), std::nullopt) << bad;
}
