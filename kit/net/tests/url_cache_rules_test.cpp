/*
 * Tests the cache rules apart from the loader. freshnessLifetime decides from a request and its
 * answer how long that answer may be served, and storeResult and cachedResult keep and look up
 * results in the shared URLCache at times the test passes in. mayAnswerFromCache decides whether a
 * request may take a cached answer at all.
 */
#include <gtest/gtest.h>

#include "kit/net/url_cache_rules.h"
#include "kit/net/url_cache.h"

using namespace kit;
using namespace std::chrono_literals;

namespace {

// Sets only the status and the header fields; every other part of URLResponse keeps its default.
URLResponse answer(long status, HeaderFields headers) {
    URLResponse r;
    r.statusCode = status;
    r.headers = std::move(headers);
    return r;
}

// Each case gives the lifetime in seconds, or none when the answer must not be served from the
// cache. For example, max-age=60 with Age 15 leaves 60 − 15 = 45, and an Expires five minutes
// after Date gives 300. A zero or unreadable max-age, an Expires before Date, and an Age too large
// to read all give none rather than a lifetime of zero or less.
TEST(URLCacheRulesTest, FreshnessLifetimeFollowsTheAnswersFields) {
    struct Case {
        const char* name;
        std::string method;
        HeaderFields requestFields;
        long status;
        HeaderFields fields;
        std::optional<long> seconds;
    };
    // clang-format off
    const Case cases[] = {
        {"max-age", "GET", {}, 200, {{"Cache-Control", "public, max-age=60"}}, 60},
        {"max-age less age", "GET", {}, 200, {{"Cache-Control", "max-age=60"}, {"Age", "15"}}, 45},
        {"max-age zero", "GET", {}, 200, {{"Cache-Control", "max-age=0"}}, std::nullopt},
        {"malformed max-age", "GET", {}, 200, {{"Cache-Control", "max-age=abc"}}, std::nullopt},
        {"no-store", "GET", {}, 200, {{"Cache-Control", "no-store, max-age=60"}}, std::nullopt},
        {"no-cache", "GET", {}, 200, {{"Cache-Control", "No-Cache, max-age=60"}}, std::nullopt},
        {"no information", "GET", {}, 200, {}, std::nullopt},
        {"expires after date", "GET", {}, 200,
         {{"Date", "Tue, 01 Oct 2024 10:00:00 GMT"}, {"Expires", "Tue, 01 Oct 2024 10:05:00 GMT"}}, 300},
        {"expires in the past", "GET", {}, 200,
         {{"Date", "Tue, 01 Oct 2024 10:00:00 GMT"}, {"Expires", "Tue, 01 Oct 2024 09:00:00 GMT"}}, std::nullopt},
        {"not a 200", "GET", {}, 404, {{"Cache-Control", "max-age=60"}}, std::nullopt},
        {"a post", "POST", {}, 200, {{"Cache-Control", "max-age=60"}}, std::nullopt},
        {"varies", "GET", {}, 200, {{"Cache-Control", "max-age=60"}, {"Vary", "Cookie"}}, std::nullopt},
        {"request says no-store", "GET", {{"Cache-Control", "no-store"}}, 200, {{"Cache-Control", "max-age=60"}}, std::nullopt},
        // Lifetimes beyond HTTP's largest (2^31 s) count as it.
        {"far expires", "GET", {}, 200,
         {{"Date", "Tue, 01 Oct 2024 10:00:00 GMT"}, {"Expires", "Fri, 31 Dec 4054 23:59:59 GMT"}}, 2147483648L},
        {"huge max-age", "GET", {}, 200, {{"Cache-Control", "max-age=99999999999999999999999"}}, 2147483648L},
        {"huge age", "GET", {}, 200, {{"Cache-Control", "max-age=60"}, {"Age", "99999999999999999999999"}},
         std::nullopt},
    };
    // clang-format on
    for (const auto& c : cases) {
        // Only the method and the fields are set on the request; its URL stays empty.
        URLRequest request;
        request.method = c.method;
        request.headers = c.requestFields;
        auto lifetime = net::freshnessLifetime(request, answer(c.status, c.fields));
        if (c.seconds) {
            ASSERT_TRUE(lifetime) << c.name;
            EXPECT_EQ(lifetime->count(), *c.seconds) << c.name;
        } else {
            EXPECT_FALSE(lifetime) << c.name;
        }
    }
}

TEST(URLCacheRulesTest, EntriesGoStaleAndUnsafeRequestsDropThem) {
    // The cache is shared with other tests, and entryCount below counts every entry, so it is
    // emptied first.
    URLCache::shared().removeAllCachedResponses();
    URLRequest request;
    request.url = "http://example.invalid/a";
    URLResult result;
    result.response = answer(200, {{"Cache-Control", "max-age=60"}});
    result.data = "cached";
    auto t0 = net::Clock::now();
    net::storeResult(request, result, t0);
    // The answer is stored at t0 with max-age=60, so 59 s later it is still fresh and its body
    // comes back.
    ASSERT_TRUE(net::cachedResult(request, t0 + 59s));
    EXPECT_EQ(net::cachedResult(request, t0 + 59s)->data, "cached");
    // At exactly t0 + 60 s the entry is stale. The lookup also removes it, which the entry count
    // of zero shows.
    EXPECT_FALSE(net::cachedResult(request, t0 + 60s));
    EXPECT_EQ(URLCache::shared().entryCount(), 0u);

    // The GET's answer is stored again. Then a POST to the same URL is stored; its answer has no
    // freshness, yet the GET's entry is gone afterwards.
    net::storeResult(request, result, t0);
    URLRequest post = request;
    post.method = "POST";
    URLResult posted;
    posted.response = answer(200, {});
    net::storeResult(post, posted, t0);
    EXPECT_FALSE(net::cachedResult(request, t0));

    // An answer fresh for thousands of years is kept, not taken as stale at once.
    result.response = answer(200, {{"Expires", "Fri, 31 Dec 4054 23:59:59 GMT"}});
    // Fifty years on, the entry is still fresh, because the lifetime is capped at 2^31 s, about 68
    // years.
    net::storeResult(request, result, t0);
    EXPECT_TRUE(net::cachedResult(request, t0 + 24h * 365 * 50));
}

TEST(URLCacheRulesTest, RequestsThatRefuseCachedAnswers) {
    URLRequest plain;
    EXPECT_TRUE(net::mayAnswerFromCache(plain));
    URLRequest reload;
    reload.cachePolicy = CachePolicy::ReloadIgnoringLocalAndRemoteCacheData;
    EXPECT_FALSE(net::mayAnswerFromCache(reload));
    URLRequest noCache;
    noCache.setValue("no-cache", "Pragma");
    EXPECT_FALSE(net::mayAnswerFromCache(noCache));
    URLRequest post;
    post.method = "POST";
    EXPECT_FALSE(net::mayAnswerFromCache(post));
}

}  // namespace
