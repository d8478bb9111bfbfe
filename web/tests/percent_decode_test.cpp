/*
 * Table-driven checks of RVQWebViewController::decodeFromPercentEscapeString: each DecodeCase
 * pairs an input with the string it must decode to, or std::nullopt where the whole decode must
 * fail rather than give a partial result.
 */
#include <gtest/gtest.h>

#include "web/RVQWebViewController.h"

struct DecodeCase {
    const char* text;
    std::optional<std::string> decoded;
};

class PercentDecode : public testing::TestWithParam<DecodeCase> {};

TEST_P(PercentDecode, ReplacesEveryEscapeOrGivesAbsent) {
    EXPECT_EQ(RVQWebViewController::decodeFromPercentEscapeString(GetParam().text), GetParam().decoded)
        << GetParam().text;
}

// '+' is kept, hex digits match in either case, escapes decode only once, and a NUL byte survives
// as a one-character string; a bare or short %, a non-hex digit, or bytes that are not valid UTF-8
// give absent.
INSTANTIATE_TEST_SUITE_P(Table, PercentDecode,
                         testing::Values(DecodeCase{"", ""}, DecodeCase{"plain text", "plain text"},
                                         DecodeCase{"%2F%3F%3D%26%25%23", "/?=&%#"}, DecodeCase{"a+b%2Bc", "a+b+c"},
                                         DecodeCase{"%20%7e%7E", " ~~"}, DecodeCase{"%E4%BD%A0%E5%A5%BD", "你好"},
                                         DecodeCase{"%e4%bd%a0x", "你x"}, DecodeCase{"你好%21", "你好!"},
                                         DecodeCase{"%252F", "%2F"}, DecodeCase{"100%", std::nullopt},
                                         DecodeCase{"%4", std::nullopt}, DecodeCase{"%G1", std::nullopt},
                                         DecodeCase{"%%41", std::nullopt}, DecodeCase{"%E4%BD", std::nullopt},
                                         DecodeCase{"%FF", std::nullopt}, DecodeCase{"%C0%AF", std::nullopt},
                                         DecodeCase{"%ED%A0%80", std::nullopt},
                                         DecodeCase{"%00", std::string("\0", 1)}));
