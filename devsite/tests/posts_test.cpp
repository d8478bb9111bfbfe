/*
 * Tests the local site's answers to the client's posts and fetches. Each test picks an answer mode
 * through the fixture's control endpoints, sends a request laid out as the client sends it, and
 * checks the body the site answers. The site keeps state across a test's cases (the upload
 * counter, the version description, the request record), so later checks rely on earlier steps.
 */
#include <functional>

#include "site_fixture.h"

namespace devsite {
namespace {

using PostsTest = SiteTest;
using nlohmann::json;

// True when some '%' is not followed by two hex digits: "a%4" has at=1 and at+2=3 >= size 3, so
// true; "%41" is false; "%%41" fails at the first '%' because the next byte is '%'.
bool hasStrayPercent(const std::string& text) {
    for (size_t at = text.find('%'); at != std::string::npos; at = text.find('%', at + 1))
        if (at + 2 >= text.size() || !std::isxdigit((unsigned char)text[at + 1]) ||
            !std::isxdigit((unsigned char)text[at + 2]))
            return true;
    return false;
}

TEST_F(PostsTest, LoginAnswerModes) {
    const std::string avatar = "http://" + host() + "/avatar.png?uid=10001";
    // Parsing with exceptions off gives a discarded value instead of throwing, which is what the
    // "garbage" case checks for.
    auto decoded = [](const std::string& answer) { return json::parse(percentDecode(answer), nullptr, false); };
    struct Case {
        std::string mode;
        std::function<void(const std::string&)> check;
    } cases[] = {
        {"ok",
         [&](const std::string& a) {
             // With no raw '{' left, the braces themselves were escaped, so the whole object went
             // out as one escaped string rather than as JSON with escaped fields.
             EXPECT_EQ(a.find('{'), std::string::npos) << "escaped as a whole";
             json j = decoded(a);
             EXPECT_EQ(j["user_id"], "10001");
             EXPECT_EQ(j["user_name"], "咔咔玩家");
             // The avatar address is escaped a second time inside the JSON, so it takes a second
             // decode to compare with the plain address.
             EXPECT_EQ(percentDecode(j["user_ico"].get<std::string>()), avatar);
             EXPECT_EQ(j["user_level"], "3");
             EXPECT_EQ(j["msg_count"], "5");
         }},
        {"plain", [&](const std::string& a) { EXPECT_TRUE(json::parse(a, nullptr, false).is_object()); }},
        {"garbage", [&](const std::string& a) { EXPECT_TRUE(decoded(a).is_discarded()); }},
        {"badescape", [&](const std::string& a) { EXPECT_TRUE(hasStrayPercent(a)) << a; }},
        {"notutf8", [&](const std::string& a) { EXPECT_EQ(a.substr(0, 2), "\xff\xfe"); }},
        {"array", [&](const std::string& a) { EXPECT_TRUE(decoded(a).is_array()); }},
        {"numbers",
         [&](const std::string& a) {
             EXPECT_EQ(decoded(a)["user_level"], 3);
             EXPECT_EQ(decoded(a)["msg_count"], 5);
         }},
        {"noico", [&](const std::string& a) { EXPECT_FALSE(decoded(a).contains("user_ico")); }},
    };
    // The same login body is sent for every mode, so each difference in the answer comes from the
    // mode alone.
    const std::string body = clientBody(
        {{"nid", "OPENID"}, {"acode", "TOKEN"}, {"mname", "咔咔玩家"}, {"mavatar", "(null)"}, {"phoneid", "DEV"}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // Each case sets its own mode before posting; the modes are named per endpoint, here
        // "applogin".
        setMode("applogin", c.mode);
        auto r = client->Post("/member/post.php?action=post_applogin", body, kClientType);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200);
        c.check(r->body);
    }
}

// In "noanswer" mode the site closes the connection without writing anything; rawExchange reads
// until the close, so an empty string means no byte was sent.
TEST_F(PostsTest, NoAnswerModesCloseTheConnectionBeforeAnyByte) {
    struct Case {
        std::string mode, request;
    } cases[] = {
        {"applogin", "POST /member/post.php?action=post_applogin"},
        {"msgcount", "POST /member/post.php?action=post_msgcount"},
        {"upload", "POST /forum/post.php?action=post_upload"},
        {"me", "GET /oauth2.0/me?access_token=x"},
        {"userinfo", "GET /user/get_user_info"},
        {"avatar", "GET /avatar.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        setMode(c.mode, "noanswer");
        // Content-Length: 0 makes each request complete, GETs included, so the site has a whole
        // request before it closes.
        EXPECT_EQ(rawExchange(port, c.request + " HTTP/1.1\r\nHost: " + host() + "\r\nContent-Length: 0\r\n\r\n"), "");
    }
    // The version description uses the mode value "none" rather than "noanswer", and it is set
    // through control directly.
    control("/__control/mode?name=versioninfo&value=none");
    EXPECT_EQ(rawExchange(port, "GET /iphone/versioninfo.xml HTTP/1.1\r\nHost: " + host() + "\r\n\r\n"), "");
}

// The answers are compared byte for byte, so the key order and the quoting of numbers count.
TEST_F(PostsTest, UnreadCountAnswerModes) {
    struct Case {
        std::string mode;
        std::string answer;
    } cases[] = {
        {"ok", R"({"msg":"5","level":"3"})"},
        {"numbers", R"({"msg":5,"level":3})"},
        {"array", R"([{"msg":"5","level":"3"}])"},
    };
    for (const auto& c : cases) {
        setMode("msgcount", c.mode);
        auto r = client->Post("/member/post.php?action=post_msgcount", clientBody({{"userid", "10001"}}), kClientType);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->body, c.answer) << c.mode;
    }
    // A stored value changes what the "ok" mode answers; it comes back as the string "12".
    control("/__control/value?name=msgcount&value=12");
    setMode("msgcount", "ok");
    auto r = client->Post("/member/post.php?action=post_msgcount", clientBody({{"userid", "10001"}}), kClientType);
    EXPECT_EQ(json::parse(r->body)["msg"], "12");
}

// This is the first upload of the test's site, so it gets number 1 and the answer "1|" followed by
// the stored address.
TEST_F(PostsTest, UploadStoresThePictureAndAnswersItsAddress) {
    const std::string jpeg("\xff\xd8\xff\xe0 picture \r\n bytes \xff\xd9", 24);
    const std::string& sep = kSeparator;
    const std::string body = sep +
                             "Content-Disposition: form-data; name=\"attaches\"; filename=\"upload.jpg\"\r\n"
                             "Content-Type: application/octet-stream\r\n\r\n" +
                             jpeg + sep;
    auto r = client->Post("/forum/post.php?action=post_upload", body, kClientType);
    ASSERT_TRUE(r);
    const std::string address = "http://" + host() + "/uploads/1.jpg";
    EXPECT_EQ(r->body, "1|" + address);
    auto stored = client->Get("/uploads/1.jpg");
    ASSERT_TRUE(stored);
    // Fetching the stored file must give back every byte, the line break and the high bytes
    // included.
    EXPECT_EQ(stored->body, jpeg);

    // With a field other than "attaches" the site answers a failure text even in "ok" mode;
    // "short" answers only the leading "1"; "quote" answers a path holding a double quote and more
    // text after it.
    struct Case {
        std::string mode, body, answer;
    } cases[] = {
        {"ok", clientBody({{"other", "x"}}), "0|没有收到图片"},
        {"fail", body, "0|上传失败"},
        {"short", body, "1"},
        {"quote", body, "1|/uploads/q\");Member.Logout();//.jpg"},
    };
    for (const auto& c : cases) {
        setMode("upload", c.mode);
        auto answer = client->Post("/forum/post.php?action=post_upload", c.body, kClientType);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->body, c.answer) << c.mode;
    }
}

// Until a test posts a description, the site serves a standard one for version 1.0 that points at
// this site's host.
TEST_F(PostsTest, UpdateDescriptionIsTheCurrentVersionUntilATestSetsOne) {
    auto standard = client->Get("/iphone/versioninfo.xml");
    ASSERT_TRUE(standard);
    EXPECT_NE(standard->body.find("<version value=\"1.0\"/>"), std::string::npos);
    EXPECT_NE(standard->body.find("<url value=\"http://" + host() + "/app/\"/>"), std::string::npos);
    // The "&amp;" shows the description is served as XML text, with its entities left as written.
    EXPECT_NE(standard->body.find("&amp;"), std::string::npos) << "sent undecoded";

    const std::string newer =
        "<r><update><version value=\"2.0\"/><url value=\"http://{{host}}/a?b=1&amp;c=2\"/></update></r>";
    // The posted description is kept as given, and "{{host}}" is replaced with the site's host
    // each time it is served.
    ASSERT_TRUE(client->Post("/__control/versioninfo", newer, "text/xml"));
    auto set = client->Get("/iphone/versioninfo.xml");
    ASSERT_TRUE(set);
    EXPECT_EQ(set->body, replaceAll(newer, "{{host}}", host()));

    // Posting an empty description brings back the standard one.
    ASSERT_TRUE(client->Post("/__control/versioninfo", "", "text/xml"));
    EXPECT_EQ(client->Get("/iphone/versioninfo.xml")->body, standard->body);
}

// Each sink answers 200 and records the request; the record keeps the body in base64.
TEST_F(PostsTest, ServiceSinksAcceptAndRecord) {
    for (const char* path : {"/sink/sharing", "/sink/wechat", "/sink/push", "/sink/stats", "/share/add_share"}) {
        auto r = client->Post(path, "k=v", "application/x-www-form-urlencoded");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200) << path;
        EXPECT_EQ(base64Decode(requests(path).at(0)["body"].get<std::string>()), "k=v");
    }
}

}  // namespace
}  // namespace devsite
