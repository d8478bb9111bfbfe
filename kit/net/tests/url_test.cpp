#include <gtest/gtest.h>

#include "kit/net/url.h"

using kit::URL;

namespace {

using Text = std::optional<std::string>;
const Text none = std::nullopt;

TEST(URLTest, ParsesAbsoluteAddressesIntoTheirParts) {
    struct Case {
        const char* input;
        std::string out;  // string(): what goes to the engine or the network
        std::string scheme;
        Text userInfo;
        Text host;
        std::optional<int> port;
        std::optional<int> effectivePort;
        std::string path;
        Text query;
        Text fragment;
    };
    // clang-format off
    const Case cases[] = {
        {"HTTP://Example.COM/a?b#c", "HTTP://Example.COM/a?b#c", "http", none, "Example.COM", {}, 80, "/a", "b", "c"},
        {"https://h", "https://h", "https", none, "h", {}, 443, "", none, none},
        {"http://user:pw@h.com:8080/", "http://user:pw@h.com:8080/", "http", "user:pw", "h.com", 8080, 8080, "/", none,
         none},
        {"http://[::1]:8080/x", "http://[::1]:8080/x", "http", none, "::1", 8080, 8080, "/x", none, none},
        {"http://[2001:db8::7]/", "http://[2001:db8::7]/", "http", none, "2001:db8::7", {}, 80, "/", none, none},
        {"http://h/?", "http://h/?", "http", none, "h", {}, 80, "/", "", none},
        {"http://h/#", "http://h/#", "http", none, "h", {}, 80, "/", none, ""},
        {"http://h/a#b#c", "http://h/a#b#c", "http", none, "h", {}, 80, "/a", none, "b#c"},
        // Non-ASCII text goes out as its UTF-8 bytes, escaped once.
        {"http://h/中?q=中文#中", "http://h/%E4%B8%AD?q=%E4%B8%AD%E6%96%87#%E4%B8%AD", "http", none, "h", {}, 80,
         "/%E4%B8%AD", "q=%E4%B8%AD%E6%96%87", "%E4%B8%AD"},
        {"http://h/s?t=á", "http://h/s?t=%C3%A1", "http", none, "h", {}, 80, "/s", "t=%C3%A1", none},
        // Escapes already there stay exactly as written, mixed with raw text too.
        {"http://h/%E4%B8%AD?q=%7e%2F中", "http://h/%E4%B8%AD?q=%7e%2F%E4%B8%AD", "http", none, "h", {}, 80,
         "/%E4%B8%AD", "q=~%2F%E4%B8%AD", none},
        {"http://h/a b?c d", "http://h/a%20b?c%20d", "http", none, "h", {}, 80, "/a%20b", "c%20d", none},
        {"http://h/?p=100%", "http://h/?p=100%25", "http", none, "h", {}, 80, "/", "p=100%25", none},
        {"http://h/?p=%zz", "http://h/?p=%25zz", "http", none, "h", {}, 80, "/", "p=%25zz", none},
        // A non-ASCII host name in its ASCII form.
        {"http://中文.com/x", "http://xn--fiq228c.com/x", "http", none, "xn--fiq228c.com", {}, 80, "/x", none, none},
        {"kelvacallback://openURL?url=x", "kelvacallback://openURL?url=x", "kelvacallback", none, "openURL", {}, {},
         "", "url=x", none},
        {"http://%41b.com/%7e", "http://Ab.com/~", "http", none, "Ab.com", {}, 80, "/~", none, none},
        {"mailto:a@b.com", "mailto:a@b.com", "mailto", none, none, {}, {}, "a@b.com", none, none},
        {"http:///x", "http:///x", "http", none, none, {}, 80, "/x", none, none},
        {"file:///usr/share/", "file:///usr/share/", "file", none, none, {}, {}, "/usr/share/", none, none},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        auto url = URL::parse(c.input);
        ASSERT_TRUE(url);
        EXPECT_EQ(url->string(), c.out);
        EXPECT_EQ(url->scheme(), c.scheme);
        EXPECT_EQ(url->schemeAsWritten(), std::string(c.input).substr(0, c.scheme.size()));
        EXPECT_EQ(url->userInfo(), c.userInfo);
        EXPECT_EQ(url->host(), c.host);
        EXPECT_EQ(url->port(), c.port);
        EXPECT_EQ(url->effectivePort(), c.effectivePort);
        EXPECT_EQ(url->path(), c.path);
        EXPECT_EQ(url->query(), c.query);
        EXPECT_EQ(url->fragment(), c.fragment);
    }
}

TEST(URLTest, RefusesTextThatIsNoAbsoluteAddress) {
    for (const char* input :
         {"", "//h/x", "x/y", "/path", "://h", "1http://h", "http://h:abc/", "http://h:99999/", "http://[::1/",
          "http://a%2Fb/", "http://a%40evil.com/", "http://a%3A80/", "http://%25/", "kelvacallback://op%2Fme?x=1",
          // An IPv6 literal with a zone: GLib hands the zone decoded, whatever it holds.
          "http://[fe80::1%25eth0]/", "kelvacallback://[::1%25%2F]/", "kelvacallback://[::1%25%23]/?a=b",
          "http://[::1%25%0A%00x]/a"}) {
        SCOPED_TRACE(input);
        EXPECT_FALSE(URL::parse(input));
    }
}

TEST(URLTest, EscapingHappensOnce) {
    for (const char* input :
         {"http://h/中?q=中文&r=%E4%B8%AD", "a b\t\x7f", "100%", "%%41", "%4", "\xff\xfe", "http://h/%C3%A4%C2%B8"}) {
        SCOPED_TRACE(input);
        std::string once = URL::escaped(input);
        EXPECT_EQ(URL::escaped(once), once);
        for (unsigned char c : once) EXPECT_TRUE(c > 0x20 && c < 0x7F) << once;
    }
    EXPECT_EQ(URL::escaped("中"), "%E4%B8%AD");
    EXPECT_EQ(URL::escaped("%%41"), "%25%41");
    EXPECT_EQ(URL::escaped("%4"), "%254");
}

TEST(URLTest, ComparesOriginsWithDefaultPorts) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    // clang-format off
    const Case cases[] = {
        {"http://a.com", "http://A.COM:80/x?y", true},
        {"https://a.com:443/", "https://a.com/z", true},
        {"http://a.com", "https://a.com", false},
        {"http://a.com:8080/", "http://a.com/", false},
        {"https://a.com:80/", "http://a.com/", false},
        {"http://[::1]/", "http://[::1]:80/", true},
        {"http://[::1]/", "http://[::2]/", false},
        {"http://user@a.com/", "http://a.com/", true},
        {"http://a.com./", "http://a.com/", false},
        {"mailto:a@b.com", "mailto:a@b.com", false},
        {"file:///x", "file:///x", false},
        {"kelvacallback://openurl", "kelvacallback://OPENURL?x", true},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        auto a = URL::parse(c.a);
        auto b = URL::parse(c.b);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a->sameOrigin(*b), c.same);
        EXPECT_EQ(b->sameOrigin(*a), c.same);
    }
}

TEST(URLTest, SchemeHostPortLeavesUserInfoAndPathOut) {
    struct Case {
        const char* input;
        Text out;
    };
    // clang-format off
    const Case cases[] = {
        {"HTTP://u:p@Site.com:8080/a?b#c", "http://Site.com:8080"},
        {"http://site.com/a", "http://site.com"},
        {"https://site.com:443/", "https://site.com:443"},
        {"http://[::1]:9/", "http://[::1]:9"},
        {"mailto:a@b.com", none},
        {"http:///x", none},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(URL::parse(c.input)->schemeHostPort(), c.out);
    }
}

TEST(URLTest, LogFormLeavesSecretsOut) {
    const std::pair<const char*, const char*> cases[] = {
        {"auth://www.qq.com#access_token=6C2A&expires_in=7776000", "auth://www.qq.com"},
        {"http://u:secret@site.com:8080/login.php?token=1#x", "http://site.com:8080/login.php"},
        {"kelvacallback://login?key=k", "kelvacallback://login"},
        {"mailto:a@b.com?subject=s", "mailto:a@b.com"},
    };
    for (const auto& [input, out] : cases) EXPECT_EQ(URL::parse(input)->forLog(), out) << input;
}

TEST(URLTest, ResolvesReferencesAgainstABase) {
    auto base = URL::parse("http://h.com:81/a/b?c#d");
    ASSERT_TRUE(base);
    struct Case {
        const char* reference;
        Text out;
    };
    // clang-format off
    const Case cases[] = {
        {"../x?e#f", "http://h.com:81/x?e#f"},
        {"x", "http://h.com:81/a/x"},
        {"/x", "http://h.com:81/x"},
        {"?q", "http://h.com:81/a/b?q"},
        {"#f", "http://h.com:81/a/b?c#f"},
        {"", "http://h.com:81/a/b?c"},
        {"//other.com/x", "http://other.com/x"},
        {"HTTPS://o.com/y", "https://o.com/y"},
        {"中?q=文", "http://h.com:81/a/%E4%B8%AD?q=%E6%96%87"},
        {"%E4%B8%AD", "http://h.com:81/a/%E4%B8%AD"},
        {"http://h:abc/", none},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reference);
        auto joined = base->resolve(c.reference);
        EXPECT_EQ(joined ? std::optional(joined->string()) : none, c.out);
    }
    // Without an authority, a path that would start with "//" keeps a "/." before it.
    auto joined = URL::parse("x:/a")->resolve(".//b");
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->string(), "x:/.//b");
    EXPECT_FALSE(joined->host());
}

TEST(URLTest, WebAddressesAreHttpOrHttpsWithAHost) {
    struct Case {
        const char* input;
        bool web;
    };
    // clang-format off
    const Case cases[] = {
        {"http://h/", true}, {"HTTPS://h", true}, {"ftp://h/", false}, {"http:///x", false},
        {"file:///etc/passwd", false}, {"javascript:alert(1)", false},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(URL::parse(c.input)->isWeb(), c.web);
    }
}

}  // namespace
