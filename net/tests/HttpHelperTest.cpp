/*
 * Checks the HTTP helper against a loopback server in this process: each test builds or sends
 * requests, then compares the request the server received, or the built request, with the expected
 * method, target, body and headers. The fixture gives every test a fresh server and a per-process
 * scratch folder for upload files. The folder is made before each test and removed after it. The
 * server's request count and last request are how sends are checked. Asynchronous tests pump the
 * run loop, with a time limit, until their callbacks have recorded results.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "kit/foundation/log.h"
#include "kit/foundation/queue.h"
#include "kit/foundation/run_loop.h"
#include "tests/support/loopback_server.h"
#include "net/HttpHelper.h"

using kit::testing::LoopbackServer;

namespace {

// Expected multipart bodies and Content-Type values are built from the helper's own boundary
// constant, so the tests follow it if it changes.
const std::string B = HttpHelper::kBoundary;
const std::string kAbsent = "<absent>";

class HttpHelperTest : public ::testing::Test {
protected:
    // Two routes: /missing answers 404 with a body, and every other GET or POST path answers with
    // "answer". The status test depends on /missing being chosen over the catch-all pattern
    // registered after it.
    LoopbackServer server{[](httplib::Server& s) {
        s.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("not here", "text/plain");
        });
        auto answer = [](const httplib::Request&, httplib::Response& res) { res.set_content("answer", "text/plain"); };
        s.Get(".*", answer);
        s.Post(".*", answer);
    }};

    // The process id in the name keeps test processes that run at the same time from sharing or
    // deleting each other's files.
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("kelva-http-" + std::to_string(::getpid()));

    void SetUp() override { std::filesystem::create_directories(dir); }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // The stream is a temporary, so it is flushed and closed at the end of the statement, before
    // the path is returned; binary mode keeps CR LF and zero bytes exactly as given.
    std::string writeFile(const std::string& name, const std::string& bytes) {
        auto path = (dir / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    std::string refusedURL() const { return "http://127.0.0.1:" + std::to_string(kit::testing::closedPort()) + "/"; }
};

// Each case sends through a fresh helper, so no method, fields or files carry over from the case
// before, then checks the one request the server saw.
TEST_F(HttpHelperTest, RequestsReachTheServerExactlyAsBuilt) {
    const auto jpg = writeFile("a.jpg", "JPEG");
    using Send = std::function<void(HttpHelper&, const LoopbackServer&)>;
    struct Case {
        const char* name;
        Send send;
        std::string method, target;
        std::optional<std::string> body;            // absent: not checked
        std::map<std::string, std::string> fields;  // kAbsent: must not be sent
    };
    // clang-format off
    const Case cases[] = {
        {"GET without parameters adds no question mark",
         [](HttpHelper& h, auto& s) { h.sendGetRequest(s.url("/get"), {}); },
         "GET", "/get", "", {{"Content-Type", kAbsent}, {"Cache-Control", "no-cache"}}},
        {"GET parameters in order, unescaped",
         [](HttpHelper& h, auto& s) { h.sendGetRequest(s.url("/get"), {{"a", "1"}, {"b", "2"}, {"c", "x=y"}}); },
         "GET", "/get?a=1&b=2&c=x=y", "", {}},
        {"GET to an address that holds a query gets a second question mark",
         [](HttpHelper& h, auto& s) { h.sendGetRequest(s.url("/get?x=0"), {{"a", "1"}}); },
         "GET", "/get?x=0?a=1", "", {}},
        {"form POST without parameters",
         [](HttpHelper& h, auto& s) { h.sendPostRequest(s.url("/post"), {}); },
         "POST", "/post", "",
         {{"Content-Length", "0"}, {"Content-Type", "application/x-www-form-urlencoded"}}},
        {"form POST is lossy ASCII and counts its bytes",
         [](HttpHelper& h, auto& s) { h.sendPostRequest(s.url("/post"), {{"k", "咔咔v"}, {"e", "a&b"}}); },
         "POST", "/post", "k=??v&e=a&b",
         {{"Content-Length", "11"}, {"Content-Type", "application/x-www-form-urlencoded"}}},
        {"method get refuses files and sends a GET with the form fields",
         [&](HttpHelper& h, auto& s) {
             h.setMethod("get");
             EXPECT_FALSE(h.addFileName(jpg, "f"));
             EXPECT_FALSE(h.fileParams());
             // The lowercase method name still sends a GET and refuses the file. addValue takes
             // the value first and the key second, and the second value for a replaces the first,
             // so the target carries a=2 only.
             h.addValue("1", "a");
             h.addValue("2", "a");
             h.setUrl(s.url("/props"));
             h.send();
         },
         "GET", "/props?a=2", "", {}},
        {"files registered before the method turns GET still make a multipart POST",
         [&](HttpHelper& h, auto& s) {
             // The file is accepted under the default method; switching to GET afterwards does not
             // turn the send into a GET, so the case expects a multipart POST.
             EXPECT_TRUE(h.addFileName(jpg, "f"));
             h.setMethod("GET");
             h.setUrl(s.url("/props"));
             h.send();
         },
         "POST", "/props", std::nullopt, {{"Content-Type", "multipart/form-data; boundary=" + B}}},
        {"default method posts the form fields",
         [&](HttpHelper& h, auto& s) {
             h.addValue("v", "k");
             h.setUrl(s.url("/props"));
             h.send();
         },
         "POST", "/props", "k=v", {{"Content-Type", "application/x-www-form-urlencoded"}}},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Comparing with the count taken before the send proves that exactly one request arrived
        // for each case: not none, and not two.
        const auto before = server.requestCount();
        auto helper = HttpHelper::create();
        c.send(*helper, server);
        ASSERT_EQ(server.requestCount(), before + 1);
        const auto seen = server.lastRequest();
        EXPECT_EQ(seen.method, c.method);
        EXPECT_EQ(seen.target, c.target);
        if (c.body) {
            EXPECT_EQ(seen.body, *c.body);
            if (c.method == "POST") {
                EXPECT_EQ(seen.header("Content-Length"), std::to_string(seen.body.size()));
            }
        }
        for (const auto& [name, value] : c.fields) {
            if (value == kAbsent) {
                EXPECT_FALSE(seen.hasHeader(name)) << name;
            } else {
                EXPECT_EQ(seen.header(name), value) << name;
            }
        }
    }
}

TEST_F(HttpHelperTest, MultipartBodiesHoldFilesFirstThenFieldsThenTheClosingDelimiter) {
    // The length is given because the literal holds a zero byte, where construction from a plain C
    // string would stop; the CR LF inside must also come through unaltered.
    const std::string bytes("\xFF\xD8\x00\r\nJPEG", 8);
    const auto jpg = writeFile("a.jpg", bytes);
    const auto missing = (dir / "gone.png").string();
    // Each part opens with CR LF, two dashes and the boundary, so the body's first bytes are CR
    // LF; the closing delimiter adds two dashes after the boundary.
    const std::string delimiter = "\r\n--" + B + "\r\n", closing = "\r\n--" + B + "--\r\n";
    const std::string filePart = delimiter +
                                 "Content-Disposition: form-data; name=\"f\"; filename=\"a.jpg\"\r\n"
                                 "Content-Type: application/octet-stream\r\n\r\n" +
                                 bytes;
    const std::string fieldPart = delimiter + "Content-Disposition: form-data; name=\"k\"\r\n\r\nv";
    // A missing file and a folder are both left out as unreadable. When nothing readable remains
    // and there are no fields, the body is empty, with Content-Length 0 but still the multipart
    // Content-Type.
    struct Case {
        const char* name;
        HttpParams fields, files;
        std::string body;
    };
    // clang-format off
    const Case cases[] = {
        {"one file and one field", {{"k", "v"}}, {{"f", jpg}}, filePart + fieldPart + closing},
        {"an unreadable file is left out", {{"k", "v"}}, {{"f", missing}, {"d", dir.string()}}, fieldPart + closing},
        {"no part at all", {}, {{"f", missing}}, ""},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto request = HttpHelper::buildPostRequestToURL("http://h/up", c.fields, c.files);
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.body, c.body);
        EXPECT_EQ(request.valueForHeader("Content-Length"), std::to_string(c.body.size()));
        EXPECT_EQ(request.valueForHeader("Content-Type"), "multipart/form-data; boundary=" + B);
    }

    // On the wire: a standard multipart body the server can take apart.
    EXPECT_EQ(HttpHelper::sendPostRequestToURL(server.url("/up"), {{"k", "v"}}, {{"f", jpg}}), "answer");
    const auto seen = server.lastRequest();
    EXPECT_EQ(seen.header("Content-Length"), std::to_string((filePart + fieldPart + closing).size()));
    // The server's multipart parser lists plain fields among its parts too, which is why the field
    // k is looked up in files.
    ASSERT_EQ(seen.files.count("f"), 1u);
    EXPECT_EQ(seen.files.find("f")->second.filename, "a.jpg");
    EXPECT_EQ(seen.files.find("f")->second.content_type, "application/octet-stream");
    EXPECT_EQ(seen.files.find("f")->second.content, bytes);
    ASSERT_EQ(seen.files.count("k"), 1u);
    EXPECT_EQ(seen.files.find("k")->second.content, "v");
}

// Mixed-case Get counts as GET for the file refusal. Unknown or absent methods make both send
// paths fail without contacting the server, each with a log line.
TEST_F(HttpHelperTest, RefusalsAndUnknownMethodsAreLogged) {
    kit::LogCapture log;
    auto helper = HttpHelper::create();
    helper->setMethod("Get");
    EXPECT_FALSE(helper->addFileName("/tmp/x", "f"));
    EXPECT_TRUE(log.contains("addFileName error: cannot send file with GET request"));

    struct Case {
        std::optional<std::string> method;
        std::string line;
    };
    for (const auto& c : {Case{"put", "sendRequest error: unknown method: put"},
                          Case{std::nullopt, "sendRequest error: unknown method: (null)"}}) {
        auto h = HttpHelper::create();
        h->setMethod(c.method);
        h->setUrl(server.url("/props"));
        bool called = false;
        EXPECT_FALSE(h->send());
        h->sendAsync([&](auto&&...) { called = true; });
        // Gives an asynchronous completion a fifth of a second to arrive, so a callback that
        // should not happen would be caught.
        kit::RunLoop::runFor(0.2);
        EXPECT_FALSE(called);
        EXPECT_TRUE(log.contains(c.line)) << c.line;
    }
    EXPECT_EQ(server.requestCount(), 0u);

    const auto missing = (dir / "gone.png").string();
    HttpHelper::buildPostRequestToURL(server.url("/up"), {}, {{"f", missing}});
    EXPECT_TRUE(log.contains("Error: error loading file: " + missing));
}

// The same helper is reused. A refused connection sets an error and no response; then a 404 clears
// the error, stores the response and still returns the body.
TEST_F(HttpHelperTest, EverySendReplacesResponseAndError) {
    auto helper = HttpHelper::create();
    EXPECT_FALSE(helper->sendGetRequest(refusedURL(), {}));
    ASSERT_TRUE(helper->error());
    EXPECT_EQ(helper->error()->code, kit::URLErrorCode::CannotConnectToHost);
    EXPECT_FALSE(helper->response());

    EXPECT_EQ(helper->sendGetRequest(server.url("/missing"), {}), "not here");  // any status has a body
    EXPECT_FALSE(helper->error());
    EXPECT_EQ(helper->response()->statusCode, 404);

    EXPECT_EQ(HttpHelper::sendGetRequestToURL(server.url("/get"), {}), "answer");
    EXPECT_FALSE(HttpHelper::sendGetRequestToURL(refusedURL(), {}));
}

// An empty parameter list gives no parameter string at all, which matches the GET without
// parameters getting no question mark.
TEST_F(HttpHelperTest, GetsIgnoreCachesAndTimeOutAfterTenSeconds) {
    auto request = HttpHelper::buildGetRequestToURL("http://h/p", {});
    EXPECT_EQ(request.cachePolicy, kit::CachePolicy::ReloadIgnoringLocalAndRemoteCacheData);
    EXPECT_EQ(request.timeoutSeconds, 10.0);
    EXPECT_FALSE(HttpHelper::getParamStringFromParams({}));
}

// All three sends must complete on the main thread. The helper made in the inner scope must
// survive the loss of its last reference until its completion has run.
TEST_F(HttpHelperTest, AsynchronousCompletionsRunOnTheMainThreadAndKeepTheHelperAlive) {
    struct Seen {
        bool done = false, onMain = false;
        std::optional<std::string> data;
        std::optional<kit::URLError> error;
        long status = 0;
    };
    Seen ok, failed, posted;
    auto record = [](Seen& seen) {
        return [&seen](const std::optional<kit::URLResponse>& response, const std::optional<std::string>& data,
                       const std::optional<kit::URLError>& error) {
            seen = {true, kit::MainQueue::isMainThread(), data, error, response ? response->statusCode : 0};
        };
    };
    std::weak_ptr<HttpHelper> weak;
    {
        auto helper = HttpHelper::create();
        weak = helper;
        helper->sendAsyncGetRequest(server.url("/get"), {{"a", "1"}}, record(ok));
    }
    EXPECT_FALSE(weak.expired());  // the pending send holds it
    HttpHelper::sendAsyncGetRequestToURL(refusedURL(), {}, record(failed));
    HttpHelper::sendAsyncPostRequestToURL(server.url("/post"), {{"k", "v"}}, {}, record(posted));
    // Waits up to ten seconds; on timeout the assertion stops the test, so later checks do not
    // read unset results.
    ASSERT_TRUE(kit::RunLoop::runUntil([&] { return ok.done && failed.done && posted.done; }, 10));
    EXPECT_TRUE(ok.onMain && failed.onMain && posted.onMain);
    EXPECT_EQ(ok.data, "answer");
    EXPECT_EQ(ok.status, 200);
    EXPECT_FALSE(ok.error);
    EXPECT_FALSE(failed.data);
    ASSERT_TRUE(failed.error);
    EXPECT_EQ(failed.error->code, kit::URLErrorCode::CannotConnectToHost);
    EXPECT_EQ(posted.data, "answer");
    EXPECT_TRUE(kit::RunLoop::runUntil([&] { return weak.expired(); }, 5));
}

// The callback reads the helper's response, so the helper must store it before calling back;
// capturing a raw pointer keeps the callback from owning the helper.
TEST_F(HttpHelperTest, AsynchronousSendUpdatesTheHelperBeforeTheCallback) {
    auto helper = HttpHelper::create();
    helper->setMethod("GET");
    helper->setUrl(server.url("/missing"));
    bool sawStatus = false;
    helper->sendAsync(
        [&, raw = helper.get()](auto&&...) { sawStatus = raw->response() && raw->response()->statusCode == 404; });
    ASSERT_TRUE(kit::RunLoop::runUntil([&] { return sawStatus; }, 10));
}

}  // namespace
