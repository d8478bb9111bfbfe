/*
 * Drives the site's OAuth endpoints through the SiteTest fixture: the consent page and its grant
 * and deny links, the authorize modes, refusal of incomplete requests, the me callback, the
 * profile modes and the avatar. The expected token and open id are read from State's value
 * defaults, so the tests follow those defaults. Modes are switched through the fixture's setMode.
 */
#include "devsite/state.h"
#include "site_fixture.h"

namespace devsite {
namespace {

class OAuthTest : public SiteTest {
protected:
    // The redirect's Location as sent: httplib's client would decode it.
    std::string location(const std::string& target) {
        // Connection: close makes the answer end when the server closes. The Location header comes
        // back as sent, 12 being the length of the CR LF plus "Location: ". A non-302 answer
        // returns a marker with its first 40 bytes, so the mismatch shows in the failure.
        std::string answer =
            rawExchange(port, "GET " + target + " HTTP/1.1\r\nHost: " + host() + "\r\nConnection: close\r\n\r\n");
        if (answer.rfind("HTTP/1.1 302", 0) != 0) return "not a redirect: " + answer.substr(0, 40);
        size_t at = answer.find("\r\nLocation: ");
        if (at == std::string::npos) return {};
        at += 12;
        return answer.substr(at, answer.find("\r\n", at) - at);
    }
};

// redirect_uri is percent-encoded and state holds an encoded space, so the tests check that state
// comes back still written as s%201.
const std::string kAuthorize = "/oauth2.0/authorize?client_id=100371282&redirect_uri=auth%3A%2F%2Fwww.qq.com"
                               "&scope=get_user_info%2Cget_simple_userinfo%2Cadd_share&response_type=token&state=s%201";
const std::string kToken = State::valueDefaults().at("token");
const std::string kOpenId = State::valueDefaults().at("openid");

// The consent page's links, as the client's web view would follow them.
std::string link(const std::string& page, const std::string& id) {
    // Finds the anchor by its id and takes the href up to the closing quote, turning &amp; back
    // into & as a web view would before following it; a missing id gives an empty string.
    size_t at = page.find("id=\"" + id + "\" href=\"");
    if (at == std::string::npos) return {};
    at = page.find("href=\"", at) + 6;
    std::string href = page.substr(at, page.find('"', at) - at);
    return replaceAll(href, "&amp;", "&");
}

TEST_F(OAuthTest, ConsentButtonsRedirectWithTheTokenOrTheRefusalInTheFragment) {
    auto consent = client->Get(kAuthorize.c_str());
    ASSERT_TRUE(consent);
    EXPECT_EQ(consent->status, 200);
    EXPECT_NE(consent->body.find(">授权</a>"), std::string::npos);
    EXPECT_NE(consent->body.find(">取消</a>"), std::string::npos);

    EXPECT_EQ(location(link(consent->body, "grant")),
              "auth://www.qq.com#access_token=" + kToken + "&expires_in=7776000&state=s%201");
    std::string deny = location(link(consent->body, "deny"));
    EXPECT_EQ(deny.rfind("auth://www.qq.com#error=access_denied&", 0), 0u) << deny;
    EXPECT_TRUE(deny.ends_with("&state=s%201")) << deny;
}

// In consent mode the auto=1 query skips the page, while the auto and deny modes redirect at once;
// each case expects 302.
TEST_F(OAuthTest, AuthorizeModesDecideWithoutTheConsentPage) {
    struct Case {
        std::string mode, query, locationStart;
    } cases[] = {
        {"consent", "&auto=1", "auth://www.qq.com#access_token="},
        {"auto", "", "auth://www.qq.com#access_token="},
        {"deny", "", "auth://www.qq.com#error=access_denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode + c.query);
        setMode("authorize", c.mode);
        auto r = client->Get((kAuthorize + c.query).c_str());
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 302);
        EXPECT_EQ(r->get_header_value("Location").rfind(c.locationStart, 0), 0u);
    }
}

// Each query breaks one requirement: a response_type other than token, no client_id, or no
// redirect_uri. Each must get 400.
TEST_F(OAuthTest, AuthorizeRefusesAnIncompleteRequest) {
    for (const char* query : {"client_id=1&redirect_uri=auth%3A%2F%2Fx&response_type=code",
                              "redirect_uri=auth%3A%2F%2Fx&response_type=token", "client_id=1&response_type=token"}) {
        auto r = client->Get((std::string("/oauth2.0/authorize?") + query).c_str());
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 400) << query;
    }
}

TEST_F(OAuthTest, MeAnswersInQQsCallbackFormForTheIssuedToken) {
    // The me answer carries the client id of the last authorize request, so one is made first.
    ASSERT_TRUE(client->Get(kAuthorize.c_str()));  // remembers the client id
    auto me = client->Get(("/oauth2.0/me?access_token=" + kToken).c_str());
    ASSERT_TRUE(me);
    EXPECT_EQ(me->body, "callback( {\"client_id\":\"100371282\",\"openid\":\"" + kOpenId + "\"} );\n");

    // A token other than the issued one gets the error callback.
    auto wrong = client->Get("/oauth2.0/me?access_token=other");
    ASSERT_TRUE(wrong);
    EXPECT_EQ(wrong->body.rfind("callback( {\"error\":100016", 0), 0u);
}

TEST_F(OAuthTest, ProfileModes) {
    const std::string query =
        "/user/get_user_info?access_token=" + kToken + "&oauth_consumer_key=100371282&openid=" + kOpenId;
    struct Case {
        std::string mode;
        int ret;
        bool nickname;
    } cases[] = {{"ok", 0, true}, {"nonickname", 0, false}, {"error", 100030, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        setMode("userinfo", c.mode);
        auto r = client->Get(query.c_str());
        ASSERT_TRUE(r);
        auto profile = nlohmann::json::parse(r->body);
        EXPECT_EQ(profile["ret"], c.ret);
        EXPECT_EQ(profile.contains("nickname"), c.nickname);
        if (c.nickname) {
            EXPECT_EQ(profile["nickname"], "咔咔玩家");
        }
        if (c.ret == 0) {
            EXPECT_EQ(profile["figureurl_qq_1"], "http://" + host() + "/avatar.png?size=40");
        }
    }
    // Back in ok mode, so only the wrong open id can make ret non-zero.
    setMode("userinfo", "ok");
    auto wrongOpenId = client->Get(("/user/get_user_info?access_token=" + kToken + "&openid=x").c_str());
    ASSERT_TRUE(wrongOpenId);
    EXPECT_NE(nlohmann::json::parse(wrongOpenId->body)["ret"], 0);
}

TEST_F(OAuthTest, AvatarIsAPngUnlessSwitched) {
    auto png = client->Get("/avatar.png?size=40");
    ASSERT_TRUE(png);
    EXPECT_EQ(png->get_header_value("Content-Type"), "image/png");
    // The eight-byte PNG signature.
    EXPECT_EQ(png->body.substr(0, 8), "\x89PNG\r\n\x1a\n");

    setMode("avatar", "notimage");
    auto text = client->Get("/avatar.png");
    ASSERT_TRUE(text);
    EXPECT_NE(text->body.substr(0, 8), "\x89PNG\r\n\x1a\n");
}

}  // namespace
}  // namespace devsite
