/*
 * Tests URLLoader end to end against a LoopbackServer on 127.0.0.1. It covers synchronous and
 * asynchronous transfers, size limits, POST bodies, redirects, the shared cookie store with its
 * file and observers, the shared URL cache, error codes and time-outs. The fixture empties
 * CookieStore and URLCache before each test because both are process-wide, and it counts server
 * hits from the requests the server recorded. The tests outside the fixture check when libcurl is
 * loaded and how the cookie file is rewritten.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>
#include <dlfcn.h>

#include "kit/foundation/queue.h"
#include "kit/foundation/run_loop.h"
#include "tests/support/loopback_server.h"
#include "kit/net/url_loader.h"
#include "kit/net/cookie_store.h"
#include "kit/net/url_cache.h"

using namespace kit;
using kit::testing::LoopbackServer;

namespace {

// Sets only the address and the cache policy; every other request field keeps its default.
URLRequest get(const std::string& url, CachePolicy policy = CachePolicy::UseProtocolCachePolicy) {
    URLRequest r;
    r.url = url;
    r.cachePolicy = policy;
    return r;
}

class URLLoaderTest : public ::testing::Test {
protected:
    // Both stores are shared by the whole process, so anything left by an earlier test would
    // change cookie lists, cache hits and entry counts here.
    void SetUp() override {
        CookieStore::shared().clear();
        URLCache::shared().removeAllCachedResponses();
    }

    // Read by the /slow handler on the server thread, so it is atomic; a test sets it before
    // sending.
    std::atomic<int> slowDelayMs{0};
    // Built with each fixture, so every test gets a fresh port and an empty request record. Routes
    // go in this lambda because the constructor binds and starts listening right after calling it.
    LoopbackServer server{[this](httplib::Server& s) {
        s.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            // The status is 201, not 200, so the test can tell the server's status was passed
            // through.
            res.status = 201;
            res.set_header("X-Answer", "42");
            res.set_content("hello body", "text/plain");
        });
        s.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.body, "application/octet-stream");
        });
        // set_redirect sends /hello as the Location, which the loader must follow to the same
        // server.
        s.Get("/moved", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/hello"); });
        s.Get("/set-cookie", [](const httplib::Request&, httplib::Response& res) {
            // Two Set-Cookie fields in one answer; the loader must keep them as two separate
            // cookies.
            res.set_header("Set-Cookie", "sid=abc123; Path=/");
            res.set_header("Set-Cookie", "theme=dark; Path=/");
            res.set_content("ok", "text/plain");
        });
        s.Get("/set-lasting-cookie", [](const httplib::Request&, httplib::Response& res) {
            // Max-Age makes this the only cookie of these routes that outlasts the run, so it is
            // the one written to the cookie file.
            res.set_header("Set-Cookie", "lasting=yes; Max-Age=3600; Path=/");
            res.set_content("ok", "text/plain");
        });
        s.Get("/cookie", [](const httplib::Request& req, httplib::Response& res) {
            // Echoes the Cookie field the client sent, or an empty body when it sent none.
            res.set_content(req.get_header_value("Cookie"), "text/plain");
        });
        s.Get("/fresh", [](const httplib::Request&, httplib::Response& res) {
            // max-age=600 keeps the answer fresh for the whole test, so a repeated GET can be
            // served from the cache.
            res.set_header("Cache-Control", "max-age=600");
            res.set_content("fresh", "text/plain");
        });
        s.Get("/no-store", [](const httplib::Request&, httplib::Response& res) {
            // The no-store beside max-age must win, so the answer is never stored.
            res.set_header("Cache-Control", "no-store, max-age=600");
            res.set_content("secret", "text/plain");
        });
        // Answers of a given size ("/sized?n=BYTES"), and answers past any limit:
        // a declared length of 3 GB, and a chunked body that never ends.
        s.Get("/sized", [](const httplib::Request& req, httplib::Response& res) {
            // stoul throws on a missing or non-numeric n; every case here passes a number.
            res.set_content(std::string(std::stoul(req.get_param_value("n")), 'x'), "text/plain");
        });
        s.Get("/declared-huge", [this](const httplib::Request&, httplib::Response& res) {
            // 3ull << 30 declares 3 GiB as the length, but the bytes come from sendChunk and stop
            // once the client stops taking them.
            res.set_content_provider(3ull << 30, "application/octet-stream",
                                     [this](size_t, size_t, httplib::DataSink& sink) { return sendChunk(sink); });
        });
        s.Get("/endless", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/octet-stream",
                                             [this](size_t, httplib::DataSink& sink) { return sendChunk(sink); });
        });
        s.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            std::this_thread::sleep_for(std::chrono::milliseconds(slowDelayMs.load()));  // client gives up first
            res.set_content("late", "text/plain");
        });
    }};

    // The hostile answers' bytes, 64 KB at a time, while the client takes them.
    std::atomic<std::size_t> bytesSent{0};
    // Returns false so httplib stops: either the write failed because the client went away, or 1
    // GiB has been sent in total.
    bool sendChunk(httplib::DataSink& sink) {
        static const std::string chunk(64 * 1024, 'z');
        if (!sink.write(chunk.data(), chunk.size())) return false;
        // Counted only after a successful write, so a failed write adds nothing.
        bytesSent += chunk.size();
        return bytesSent < (std::size_t{1} << 30);  // a test that fails still ends
    }

    // Compares the raw target, so the same path with a query string counts as a different target.
    std::size_t hits(const std::string& target) const {
        std::size_t n = 0;
        for (const auto& r : server.requests()) n += r.target == target;
        return n;
    }
};

TEST_F(URLLoaderTest, SynchronousGetReportsStatusFieldsAndBody) {
    // The header is looked up as x-answer while the server sent X-Answer, so names must match
    // without regard to case.
    auto result = URLLoader::sendSynchronous(get(server.url("/hello")));
    ASSERT_FALSE(result.error);
    ASSERT_TRUE(result.response);
    EXPECT_EQ(result.response->statusCode, 201);
    EXPECT_EQ(result.response->valueForHeader("x-answer"), "42");
    EXPECT_EQ(result.data, "hello body");
}

// Every answer has a size limit: up to it the body comes whole; a longer declared
// length is refused before the body, and a body that grows past it is cut off.
TEST_F(URLLoaderTest, AnswersPastTheirSizeLimitFail) {
    constexpr std::size_t text = URLRequest::kTextAnswerBytes, picture = URLRequest::kPictureAnswerBytes;
    struct Case {
        std::string target;
        std::size_t limit;
        std::optional<int> error;
    };
    // A body of exactly kTextAnswerBytes comes whole. One byte more fails under the text limit but
    // passes under the picture limit. The 3 GiB declared length is refused before the body, and
    // the endless chunked body is cut off and reported as a lost connection.
    const Case cases[] = {
        {"/sized?n=" + std::to_string(text), text, std::nullopt},
        {"/sized?n=" + std::to_string(text + 1), text, URLErrorCode::DataLengthExceedsMaximum},
        {"/sized?n=" + std::to_string(text + 1), picture, std::nullopt},
        {"/declared-huge", picture, URLErrorCode::DataLengthExceedsMaximum},
        {"/endless", text, URLErrorCode::NetworkConnectionLost},
        {"/endless", picture, URLErrorCode::NetworkConnectionLost},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target + " limit " + std::to_string(c.limit));
        // The hostile routes add to the counter, and the bound below holds per case, so it starts
        // from zero each time.
        bytesSent = 0;
        URLRequest request = get(server.url(c.target));
        request.maxAnswerBytes = c.limit;
        auto result = URLLoader::sendSynchronous(request);
        if (!c.error) {
            EXPECT_FALSE(result.error);
            // The expected size is the n in the target. Only /sized cases succeed, so the '=' is
            // always found.
            EXPECT_EQ(result.data.size(), std::stoul(c.target.substr(c.target.find('=') + 1)));
            continue;
        }
        ASSERT_TRUE(result.error);
        EXPECT_EQ(result.error->code, *c.error);
        // A refused answer carries no response and no partial data.
        EXPECT_FALSE(result.response);
        EXPECT_TRUE(result.data.empty());
        // The client stopped reading near its limit; the server's buffers hold the rest.
        EXPECT_LT(bytesSent.load(), c.limit + (std::size_t{16} << 20));
    }
}

TEST_F(URLLoaderTest, PostSendsBodyBytesAndFieldsAsGiven) {
    URLRequest r;
    r.url = server.url("/echo");
    r.method = "POST";
    // Four bytes, including a NUL and 0xff. The explicit length keeps the NUL from ending the
    // string, and the echo must return all four unchanged.
    r.body = std::string("a\0b\xff", 4);
    r.setValue("text/x-test", "Content-Type");
    // Two addValue calls keep two separate X-Multi fields, and the server must see both.
    r.addValue("one", "X-Multi");
    r.addValue("two", "X-Multi");
    auto result = URLLoader::sendSynchronous(r);
    ASSERT_FALSE(result.error);
    EXPECT_EQ(result.data, r.body);
    auto seen = server.lastRequest();
    EXPECT_EQ(seen.header("Content-Type"), "text/x-test");
    EXPECT_EQ(seen.headers.count("X-Multi"), 2u);
    // There must be no Expect field, which would make the client wait for an interim answer before
    // it sends the body.
    EXPECT_FALSE(seen.hasHeader("Expect"));
}

TEST_F(URLLoaderTest, RedirectsAreFollowed) {
    auto result = URLLoader::sendSynchronous(get(server.url("/moved")));
    ASSERT_TRUE(result.response);
    // The answer reported is /hello's: its status and address. The redirect's Location field is
    // not carried over.
    EXPECT_EQ(result.response->statusCode, 201);
    EXPECT_EQ(result.response->url, server.url("/hello"));
    EXPECT_FALSE(result.response->valueForHeader("Location"));
}

TEST_F(URLLoaderTest, AsynchronousCompletionRunsOnTheMainThread) {
    std::optional<URLResult> got;
    bool onMain = false;
    // The completion writes plain locals that the test reads after runUntil, and both happen on
    // the main thread.
    URLLoader::sendAsynchronous(get(server.url("/hello")), [&](const URLResult& r) {
        onMain = MainQueue::isMainThread();
        got = r;
    });
    // The completion reaches the test through the main loop, which runUntil drives until a result
    // arrives or the limit of 10 passes.
    ASSERT_TRUE(RunLoop::runUntil([&] { return got.has_value(); }, 10));
    EXPECT_TRUE(onMain);
    EXPECT_EQ(got->data, "hello body");
}

TEST_F(URLLoaderTest, AsynchronousStartedOffTheMainThreadStillCompletesOnIt) {
    std::atomic<bool> onMain{false}, done{false};
    // The thread sends and is joined at once, most likely before the answer arrives; the
    // completion must still come on the main thread's loop.
    std::thread([&] {
        URLLoader::sendAsynchronous(get(server.url("/hello")), [&](const URLResult&) {
            onMain = MainQueue::isMainThread();
            done = true;
        });
    }).join();
    ASSERT_TRUE(RunLoop::runUntil([&] { return done.load(); }, 10));
    EXPECT_TRUE(onMain);
}

TEST_F(URLLoaderTest, CookiesAreKeptSentBackListedAndDeleted) {
    // One answer sets two cookies, and both must then be listed and sent back.
    URLLoader::sendSynchronous(get(server.url("/set-cookie")));
    auto cookies = CookieStore::shared().cookies();
    ASSERT_EQ(cookies.size(), 2u);
    auto sent = URLLoader::sendSynchronous(get(server.url("/cookie"))).data;
    // Either order is accepted, since the test does not fix the order of the Cookie field.
    EXPECT_TRUE(sent == "sid=abc123; theme=dark" || sent == "theme=dark; sid=abc123") << sent;

    auto sid = std::find_if(cookies.begin(), cookies.end(), [](const Cookie& c) { return c.name == "sid"; });
    ASSERT_NE(sid, cookies.end());
    EXPECT_EQ(sid->value, "abc123");
    // The domain is the host the cookie came from, without the port.
    EXPECT_EQ(sid->domain, "127.0.0.1");
    EXPECT_EQ(sid->path, "/");
    CookieStore::shared().deleteCookie(*sid);
    ASSERT_EQ(CookieStore::shared().cookies().size(), 1u);
    // With sid deleted, only theme is sent back.
    EXPECT_EQ(URLLoader::sendSynchronous(get(server.url("/cookie"))).data, "theme=dark");

    CookieStore::shared().clear();
    EXPECT_TRUE(CookieStore::shared().cookies().empty());
    // With the store cleared, the server echoes an empty Cookie field.
    EXPECT_EQ(URLLoader::sendSynchronous(get(server.url("/cookie"))).data, "");
}

// The store is the client's one cookie jar: it keeps what outlasts the run in
// its file, tells its observers (the web views' engine) of every change, and
// what is deleted leaves the file too.
TEST_F(URLLoaderTest, CookieStoreKeepsLastingCookiesInItsFileAndReportsChanges) {
    // mkdtemp fills in the XXXXXX in place, so dir has to be a writable array.
    char dir[] = "/tmp/kelva-cookies-XXXXXX";
    std::string file = std::string(mkdtemp(dir)) + "/Cookies/cookies.txt";
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    // An hour ahead keeps the first line lasting. Expiry 1000 is long past and 0 marks a cookie of
    // the run, so neither of those lines is kept, and the garbage line has too few fields.
    auto future = std::to_string(std::time(nullptr) + 3600);
    {
        std::ofstream out(file);
        out << "# Netscape HTTP Cookie File\n"
            << "127.0.0.1\tFALSE\t/\tFALSE\t" << future << "\tkept\t1\n"
            << "127.0.0.1\tFALSE\t/\tFALSE\t1000\told\t1\n"
            << "127.0.0.1\tFALSE\t/\tFALSE\t0\trun\t1\n"
            << "garbage line\n";
    }
    auto fileText = [&] {
        std::ifstream in(file);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    std::mutex mutex;
    std::vector<CookieChanges> reports;
    // The observer is registered before persistIn, so the cookie that the file brings in is among
    // the reports checked below.
    CookieStore::shared().addObserver([&](const CookieChanges& c) {
        std::lock_guard lock(mutex);
        reports.push_back(c);
    });
    auto reported = [&](const std::string& name, bool removed) {
        std::lock_guard lock(mutex);
        for (const auto& r : reports)
            for (const auto& c : removed ? r.removed : r.set)
                if (c.name == name) return true;
        return false;
    };

    // persistIn reads the file and rewrites it at once, keeping only the still-lasting line under
    // the header.
    CookieStore::shared().persistIn(file);
    auto cookies = CookieStore::shared().cookies();
    ASSERT_EQ(cookies.size(), 1u) << "only the lasting cookie of the file is read";
    EXPECT_EQ(cookies[0].name, "kept");
    EXPECT_EQ(fileText(), "# Netscape HTTP Cookie File\n127.0.0.1\tFALSE\t/\tFALSE\t" + future + "\tkept\t1\n")
        << "the lines not kept leave the file";
    // A cookie read from the file is sent like any other.
    EXPECT_EQ(URLLoader::sendSynchronous(get(server.url("/cookie"))).data, "kept=1");
    EXPECT_TRUE(reported("kept", false));

    URLLoader::sendSynchronous(get(server.url("/set-cookie")));
    URLLoader::sendSynchronous(get(server.url("/set-lasting-cookie")));
    EXPECT_TRUE(reported("sid", false));
    EXPECT_TRUE(reported("lasting", false));
    std::string text = fileText();
    EXPECT_NE(text.find("\tlasting\tyes"), std::string::npos) << text;
    EXPECT_NE(text.find("\tkept\t1"), std::string::npos) << text;
    // sid came without Max-Age or Expires, so it stays in memory only. lasting has Max-Age and is
    // written beside kept.
    EXPECT_EQ(text.find("sid"), std::string::npos) << "cookies of the run stay out of the file";

    // A cookie set directly, as a page would set it, with its expiry 60 s ahead given as seconds
    // since the epoch.
    Cookie page{"127.0.0.1", "/", "page", "set by a page", false, static_cast<double>(std::time(nullptr) + 60)};
    EXPECT_TRUE(CookieStore::shared().setCookie(page));
    std::string sent = URLLoader::sendSynchronous(get(server.url("/cookie"))).data;
    EXPECT_NE(sent.find("page=set by a page"), std::string::npos) << sent;
    Cookie broken = page;
    broken.value = "a\tb\nc";
    // Tab and newline separate fields and lines in the file format, so a value holding them is
    // refused.
    EXPECT_FALSE(CookieStore::shared().setCookie(broken));

    // Each deletion must be reported as a removal and must take its line out of the file.
    for (const auto& c : CookieStore::shared().cookies()) CookieStore::shared().deleteCookie(c);
    EXPECT_TRUE(CookieStore::shared().cookies().empty());
    EXPECT_TRUE(reported("lasting", true));
    EXPECT_EQ(fileText().find("lasting"), std::string::npos);
}

TEST_F(URLLoaderTest, FreshAnswersComeFromTheCacheUnlessTheRequestIgnoresIt) {
    // The second GET is served from the cache: the server sees one request, and the cache holds
    // one entry.
    EXPECT_EQ(URLLoader::sendSynchronous(get(server.url("/fresh"))).data, "fresh");
    EXPECT_EQ(URLLoader::sendSynchronous(get(server.url("/fresh"))).data, "fresh");
    EXPECT_EQ(hits("/fresh"), 1u);
    EXPECT_EQ(URLCache::shared().entryCount(), 1u);

    // The reload skips the local cache and also asks caches on the way not to answer, by sending
    // Cache-Control no-cache.
    auto reload =
        URLLoader::sendSynchronous(get(server.url("/fresh"), CachePolicy::ReloadIgnoringLocalAndRemoteCacheData));
    EXPECT_EQ(reload.data, "fresh");
    EXPECT_EQ(hits("/fresh"), 2u);
    EXPECT_EQ(server.lastRequest().header("Cache-Control"), "no-cache");

    URLCache::shared().removeAllCachedResponses();
    EXPECT_EQ(URLCache::shared().entryCount(), 0u);
    // With the cache emptied, the next plain GET goes to the server again.
    URLLoader::sendSynchronous(get(server.url("/fresh")));
    EXPECT_EQ(hits("/fresh"), 3u);
}

TEST_F(URLLoaderTest, NoStoreAnswersAreNeverCached) {
    // Both requests reach the server and nothing is stored, even though the answer also carries
    // max-age.
    URLLoader::sendSynchronous(get(server.url("/no-store")));
    URLLoader::sendSynchronous(get(server.url("/no-store")));
    EXPECT_EQ(hits("/no-store"), 2u);
    EXPECT_EQ(URLCache::shared().entryCount(), 0u);
}

TEST_F(URLLoaderTest, FailuresCarryTheirCodesAndNoResponse) {
    struct Case {
        std::string url;
        int code;
    };
    // A refused port fails as CannotConnectToHost. Text with no scheme, a scheme with no host, and
    // the file and ftp schemes all fail as BadURL.
    const Case cases[] = {
        {"http://127.0.0.1:" + std::to_string(kit::testing::closedPort()) + "/", URLErrorCode::CannotConnectToHost},
        {"not an address", URLErrorCode::BadURL},
        {"http://", URLErrorCode::BadURL},
        {"file:///etc/hostname", URLErrorCode::BadURL},
        {"ftp://127.0.0.1/", URLErrorCode::BadURL},
    };
    for (const auto& c : cases) {
        auto result = URLLoader::sendSynchronous(get(c.url));
        ASSERT_TRUE(result.error) << c.url;
        EXPECT_EQ(result.error->code, c.code) << c.url;
        EXPECT_FALSE(result.response) << c.url;
        EXPECT_TRUE(result.data.empty()) << c.url;
    }
}

TEST_F(URLLoaderTest, TimeOutGivesTheTimedOutCode) {
    slowDelayMs = 3000;  // far beyond the time-out, however slow the machine
    auto r = get(server.url("/slow"));
    // The client allows 0.2 s and the server sleeps 3 s, so only the time-out can end this
    // transfer.
    r.timeoutSeconds = 0.2;
    auto result = URLLoader::sendSynchronous(r);
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->code, URLErrorCode::TimedOut);
}

TEST_F(URLLoaderTest, AsynchronousFailureIsReportedOnTheMainThread) {
    std::optional<URLResult> got;
    auto url = "http://127.0.0.1:" + std::to_string(kit::testing::closedPort()) + "/";
    // A refused connection reaches the completion the same way a success does, through the main
    // loop.
    URLLoader::sendAsynchronous(get(url), [&](const URLResult& r) { got = r; });
    ASSERT_TRUE(RunLoop::runUntil([&] { return got.has_value(); }, 10));
    ASSERT_TRUE(got->error);
    EXPECT_EQ(got->error->code, URLErrorCode::CannotConnectToHost);
}

TEST(URLRequestTest, SetReplacesEveryFieldOfThatNameAndLookupIgnoresCase) {
    URLRequest r;
    // Names that differ only in case are one field: their values join with a comma, and setValue
    // replaces them all with one field named as setValue was given it.
    r.addValue("1", "X-A");
    r.addValue("2", "x-a");
    EXPECT_EQ(r.valueForHeader("X-A"), "1,2");
    r.setValue("3", "X-a");
    EXPECT_EQ(r.headers, (HeaderFields{{"X-a", "3"}}));
    EXPECT_FALSE(r.valueForHeader("Other"));
}

}  // namespace

// libcurl is opened by the first transfer, not at program start (nor by a
// cookie store that holds nothing yet), and carries the transfer's options and
// answers through (a POST with a body, the status, a header and the address
// after a redirect).
TEST(CurlLibrary, IsOpenedByTheFirstTransfer) {
    // With RTLD_NOLOAD, dlopen only reports a library that is already loaded and never loads it.
    // The extra reference it takes is dropped again at once.
    auto loaded = [] {
        void* handle = dlopen("libcurl.so.4", RTLD_LAZY | RTLD_NOLOAD);
        if (handle) dlclose(handle);
        return handle != nullptr;
    };
    ASSERT_FALSE(loaded()) << "the test program itself must not link libcurl";
    std::string cookieFile = ::testing::TempDir() + "curl-library-cookies.txt";
    // Removed first, so the existence check below reflects this run only.
    std::filesystem::remove(cookieFile);
    CookieStore::shared().persistIn(cookieFile);
    EXPECT_TRUE(CookieStore::shared().cookies().empty());
    EXPECT_FALSE(std::filesystem::exists(cookieFile)) << "a launch with no cookies writes no file";
    ASSERT_FALSE(loaded()) << "an empty cookie store opened libcurl";
    // This test is outside the fixture, so it builds its own server.
    LoopbackServer server{[](httplib::Server& s) {
        s.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.status = 202;
            res.set_header("X-Length", std::to_string(req.body.size()));
            res.set_content(req.body, "application/octet-stream");
        });
        s.Get("/moved", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/echo-get"); });
        s.Get("/echo-get",
              [](const httplib::Request&, httplib::Response& res) { res.set_content("here", "text/plain"); });
    }};
    URLRequest post;
    post.url = server.url("/echo");
    post.method = "POST";
    // Three bytes with a NUL in the middle. X-Length lets the test see that the server received
    // all three.
    post.body = std::string("x\0y", 3);
    auto result = URLLoader::sendSynchronous(post);
    // Not loaded before this point, as checked above, so this transfer is what loaded it.
    EXPECT_TRUE(loaded());
    ASSERT_FALSE(result.error);
    ASSERT_TRUE(result.response);
    EXPECT_EQ(result.response->statusCode, 202);
    EXPECT_EQ(result.response->valueForHeader("x-length"), "3");
    EXPECT_EQ(result.data, post.body);

    auto moved = URLLoader::sendSynchronous(get(server.url("/moved")));
    ASSERT_TRUE(moved.response);
    EXPECT_EQ(moved.data, "here");
    EXPECT_EQ(moved.response->url, server.url("/echo-get"));
}

// A line the store reads in another form than it writes (a control character in
// the subdomain flag it works out itself) leaves the file for the store's own
// form, also when the jar already holds that cookie.
TEST(CookieFile, LinesKeptInAnotherFormAreRewritten) {
    char dir[] = "/tmp/kelva-cookies-XXXXXX";
    std::string file = std::string(mkdtemp(dir)) + "/cookies.txt";
    auto future = std::to_string(std::time(nullptr) + 3600);
    const std::string header = "# Netscape HTTP Cookie File\n";
    const std::string clean = header + "127.0.0.1\tFALSE\t/\tFALSE\t" + future + "\tkept\t1\n";
    auto fileText = [&] {
        std::ifstream in(file);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // The same lasting cookie is written first with the plain flag, then with a control character
    // in it. Both times persistIn must leave exactly the clean line; the second time, the jar
    // already holds the cookie from the first pass.
    for (const char* flag : {"FALSE", "FA\x0eLSE"}) {
        SCOPED_TRACE(flag);
        std::ofstream(file) << header << "127.0.0.1\t" << flag << "\t/\tFALSE\t" << future << "\tkept\t1\n";
        CookieStore::shared().persistIn(file);
        EXPECT_EQ(fileText(), clean);
    }
    // Empties the shared store and removes the directory, so later tests start without this
    // cookie.
    CookieStore::shared().clear();
    std::filesystem::remove_all(std::filesystem::path(file).parent_path());
}
