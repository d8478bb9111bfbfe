/*
 * Checks how RVQCallbackURL splits a callback address into a method name, taken from the host, and
 * a map of query parameters. One parameterized test runs a table of addresses, and two more tests
 * cover an absent address and lookup of a single parameter. The table fixes these edge cases:
 * values stay percent-encoded, a value stops at its next '=', pieces without '=' are dropped, and
 * an address without a host gives no method.
 */
#include "web/RVQCallbackURL.h"

#include <gtest/gtest.h>

using Params = std::map<std::string, std::string>;

struct ParseCase {
    const char* url;
    std::optional<std::string> method;
    Params params;
};

class CallbackURLParse : public testing::TestWithParam<ParseCase> {};

TEST_P(CallbackURLParse, SplitsHostAndQuery) {
    const ParseCase& c = GetParam();
    RVQCallbackURL request{std::string(c.url)};
    EXPECT_EQ(request.methodName(), c.method);
    EXPECT_EQ(request.methodParams(), c.params);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CallbackURLParse,
    testing::Values(ParseCase{"kelvacallback://goBack", "goBack", {}},
                    ParseCase{"kelvacallback://GoBack/", "GoBack", {}},
                    ParseCase{"kelvacallback://settitle?title=%E4%BD%A0+a", "settitle", {{"title", "%E4%BD%A0+a"}}},
                    ParseCase{"kelvacallback://x?a=1&a=2", "x", {{"a", "2"}}},
                    ParseCase{"kelvacallback://x?a=1=2&b=3", "x", {{"a", "1"}, {"b", "3"}}},
                    ParseCase{"kelvacallback://x?a=&=v&noequals&&b=2&", "x", {{"a", ""}, {"", "v"}, {"b", "2"}}},
                    // A url value with its own query is cut at its first "=".
                    ParseCase{
                        "kelvacallback://openurl?url=/a.php?id=5&t=1", "openurl", {{"url", "/a.php?id"}, {"t", "1"}}},
                    // The fragment stays in the last value.
                    ParseCase{"kelvacallback://x?a=1&b=2#frag", "x", {{"a", "1"}, {"b", "2#frag"}}},
                    // Without "?" the whole address is split.
                    ParseCase{"kelvacallback://x/path=y&k=v", "x", {{"kelvacallback://x/path", "y"}, {"k", "v"}}},
                    ParseCase{"kelvacallback://user@host:8080/p?k=v", "host", {{"k", "v"}}},
                    ParseCase{"kelvacallback:///nohost?k=v", std::nullopt, {{"k", "v"}}},
                    ParseCase{"kelvacallback:goBack", std::nullopt, {}}, ParseCase{"", std::nullopt, {}}));

TEST(CallbackURL, AbsentAddressGivesNothing) {
    RVQCallbackURL request{std::nullopt};
    EXPECT_FALSE(request.methodName());
    EXPECT_TRUE(request.methodParams().empty());
    EXPECT_FALSE(request.getParamNamed("a"));
}

TEST(CallbackURL, GetParamNamed) {
    RVQCallbackURL request{std::string("kelvacallback://gotopage?index=2")};
    EXPECT_EQ(request.getParamNamed("index"), "2");
    // Lookup is case-sensitive, so Index does not find index.
    EXPECT_EQ(request.getParamNamed("Index"), std::nullopt);
}
