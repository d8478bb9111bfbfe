#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include "kit/foundation/log.h"
#include "kit/foundation/paths.h"
#include "kit/foundation/queue.h"
#include "kit/graphics/image.h"
#include "member/RVQUser.h"
#include "tests/support/member_fixture.h"

namespace {

const std::string B = "---------------------------14737809831466499882746641449";
const std::string S = "\r\n--" + B + "\r\n";
std::string field(const std::string& name, const std::string& value) {
    return "Content-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + S;
}

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Registers the login and spins the loop until the registration has ended.
void registerLogin(const std::optional<LoginData>& data) {
    bool done = false;
    RVQUser().qqLoginCompleteStatus(true, data, [&] { done = true; });
    ASSERT_TRUE(kit::RunLoop::runUntil([&] { return done; }, 60));
}

}  // namespace

TEST(SiteFormBody, LaysOutFieldsWithLeadingBreakAndNoClosingDelimiter) {
    EXPECT_EQ(B.size(), 56u);
    EXPECT_EQ(RVQUser::siteFormBody({{"userid", std::string("42")}}),
              "\r\n--" + B + "\r\nContent-Disposition: form-data; name=\"userid\"\r\n\r\n42\r\n--" + B + "\r\n");
    EXPECT_EQ(RVQUser::siteFormBody({{"nid", std::nullopt}, {"acode", std::string("a\"b %41")}}),
              S + field("nid", "(null)") + field("acode", "a\"b %41"));
    EXPECT_EQ(RVQUser::siteFormBody({}), S);
}

TEST(SiteFormBody, AValueHoldingTheBoundaryGetsAnotherOne) {
    // Line breaks alone cannot start a part: the fixed boundary stays.
    EXPECT_EQ(RVQUser::siteFormBoundary({"a\r\nb", "--", "\r\n--" + B.substr(0, B.size() - 1)}), B);
    const std::string hostile = "x\r\n--" + B + "\r\nContent-Disposition: form-data; name=\"nid\"\r\n\r\nEVIL";
    auto boundary = RVQUser::siteFormBoundary({"honest", hostile});
    EXPECT_NE(boundary, B);
    EXPECT_EQ(hostile.find(boundary), std::string::npos);
    // Values that hold the next candidates too.
    const std::string greedy = hostile + B + "-1" + B + "-2";
    EXPECT_EQ(greedy.find(RVQUser::siteFormBoundary({greedy})), std::string::npos);
    std::string body = RVQUser::siteFormBody({{"mname", hostile}, {"nid", std::string("OPEN")}});
    const std::string separator = "\r\n--" + boundary + "\r\n";
    EXPECT_EQ(body, separator + "Content-Disposition: form-data; name=\"mname\"\r\n\r\n" + hostile + separator +
                        "Content-Disposition: form-data; name=\"nid\"\r\n\r\nOPEN" + separator);
}

TEST(PercentDecoding, DecodesEveryEscapeOrGivesNothing) {
    struct Case {
        std::optional<std::string> in;
        std::optional<std::string> out;
    };
    const Case cases[] = {
        {std::string("%7B%22a%22%3A1%7D"), std::string("{\"a\":1}")},
        {std::string("a+b%e5%92%94"), std::string("a+b咔")},
        {std::string("100%"), std::nullopt},
        {std::string("%4"), std::nullopt},
        {std::string("%zz"), std::nullopt},
        {std::string("%ff%fe"), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RVQUser::decodeFromPercentEscapeString(c.in), c.out) << c.in.value_or("<absent>");
}

using SiteLoginTest = MemberSiteTest;

TEST_F(SiteLoginTest, PostsTheLoginDataAndDeviceIdentifierByteForByte) {
    gDeviceID = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";
    registerLogin(LoginData{{"QQToken", "T0K"},
                                                {"QQNickName", "咔咔 玩家"},
                                                {"QQOpenID", "OPEN"},
                                                {"QQFigureUrl", "http://q/a.png?x=1&y=2"}});
    const std::string path = "/member/post.php";
    auto recorded = requests(path);
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0]["method"], "POST");
    EXPECT_EQ(recorded[0]["query"], "action=post_applogin");
    EXPECT_EQ(recorded[0]["headers"]["Content-Type"], "multipart/form-data; boundary=" + B);
    EXPECT_EQ(recordedBody(path), S + field("nid", "OPEN") + field("acode", "T0K") + field("mname", "咔咔 玩家") +
                                      field("mavatar", "http://q/a.png?x=1&y=2") + field("phoneid", gDeviceID));
}

// A nickname made to look like a part of its own stays inside the nickname's part.
TEST_F(SiteLoginTest, ANicknameCannotAddAPart) {
    const std::string nickname = "咔\r\n--" + B + "\r\nContent-Disposition: form-data; name=\"nid\"\r\n\r\nEVIL";
    registerLogin(LoginData{{"QQOpenID", "OPEN"}, {"QQNickName", nickname}});
    const std::string path = "/member/post.php";
    auto recorded = requests(path);
    ASSERT_EQ(recorded.size(), 1u);
    const std::string type = recorded[0]["headers"]["Content-Type"];
    const std::string prefix = "multipart/form-data; boundary=";
    ASSERT_EQ(type.rfind(prefix, 0), 0u);
    const std::string separator = "\r\n--" + type.substr(prefix.size()) + "\r\n";
    std::string body = recordedBody(path);
    size_t parts = 0;
    for (size_t at = body.find(separator); at != std::string::npos; at = body.find(separator, at + 1)) ++parts;
    EXPECT_EQ(parts, 6u) << "five fields, each closed by the separator, after the leading one";
    EXPECT_NE(body.find("name=\"mname\"\r\n\r\n" + nickname + separator), std::string::npos);
    EXPECT_NE(body.find("name=\"nid\"\r\n\r\nOPEN" + separator), std::string::npos);
}

TEST_F(SiteLoginTest, AbsentOrCutLoginDataPostsTheAbsentValueText) {
    registerLogin(std::nullopt);
    registerLogin(LoginData{{"QQToken", "T"}});
    const std::string path = "/member/post.php";
    EXPECT_EQ(recordedBody(path, 0), S + field("nid", "(null)") + field("acode", "(null)") + field("mname", "(null)") +
                                         field("mavatar", "(null)") + field("phoneid", "iphone"));
    EXPECT_EQ(recordedBody(path, 1), S + field("nid", "(null)") + field("acode", "T") + field("mname", "(null)") +
                                         field("mavatar", "(null)") + field("phoneid", "iphone"));
}

// The answer road against each answer the site can give.
TEST_F(SiteLoginTest, AnswerRoad) {
    const std::string unlogon = kit::Paths::resourcePath("unlogon@2x", "png");
    ASSERT_FALSE(unlogon.empty());
    struct Case {
        std::string applogin, avatar;
        bool loggedIn;
        int level, count;  // before: 7 and 9
        bool savedAvatar;
        const char* storedLevel;  // "string", "number", "none"
    };
    const Case cases[] = {
        {"ok", "ok", true, 3, 5, true, "string"},        {"plain", "ok", true, 3, 5, true, "string"},
        {"numbers", "ok", true, 7, 9, true, "number"},   {"noico", "ok", true, 3, 5, false, "string"},
        {"ok", "notimage", true, 3, 5, false, "string"}, {"ok", "noanswer", true, 3, 5, false, "string"},
        {"badescape", "ok", false, 7, 9, false, "none"}, {"garbage", "ok", false, 7, 9, false, "none"},
        {"notutf8", "ok", false, 7, 9, false, "none"},   {"array", "ok", false, 7, 9, false, "none"},
        {"noanswer", "ok", false, 7, 9, false, "none"},
    };
    const std::string avatarPath = kit::Paths::documentsDir() + "/qquser.png";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.applogin + "/" + c.avatar);
        ASSERT_TRUE(site().setMode("applogin", c.applogin));
        ASSERT_TRUE(site().setMode("avatar", c.avatar));
        std::filesystem::remove(avatarPath);
        kit::UserDefaults::standard().resetForTesting();
        gUserID = "old";
        gUserImg = "old.png";
        gUserLevel = 7;
        gMsgCount = 9;
        gIsLogin = false;

        kit::LogCapture log;
        registerLogin(LoginData{{"QQToken", "T"}, {"QQNickName", "咔咔"}});
        size_t reasons = 0;
        for (const auto& line : log.lines()) reasons += line.find("login registration failed") != std::string::npos;
        EXPECT_EQ(reasons, c.loggedIn ? 0u : 1u) << "one line says why the login did not happen";

        auto& defaults = kit::UserDefaults::standard();
        EXPECT_EQ(gIsLogin, c.loggedIn);
        EXPECT_EQ(gUserLevel, c.level);
        EXPECT_EQ(gMsgCount, c.count);
        if (!c.loggedIn) {
            EXPECT_EQ(gUserID, "old");
            EXPECT_EQ(gUserImg, "old.png");
            EXPECT_FALSE(defaults.objectForKey("UserID"));
            EXPECT_FALSE(std::filesystem::exists(avatarPath));
            continue;
        }
        EXPECT_EQ(gUserID, "10001");
        EXPECT_EQ(gUserName, "咔咔");
        EXPECT_EQ(defaults.stringForKey("UserID"), "10001");
        EXPECT_EQ(defaults.stringForKey("UserName"), "咔咔");
        EXPECT_EQ(defaults.stringForKey("UserImg"), gUserImg);
        if (c.savedAvatar) {
            EXPECT_EQ(gUserImg, avatarPath);
            EXPECT_TRUE(kit::Image::fromData(fileBytes(avatarPath)));
            EXPECT_EQ(fileBytes(avatarPath).substr(1, 3), "PNG");
        } else {
            EXPECT_EQ(gUserImg, unlogon);
        }
        auto level = defaults.objectForKey("UserLevel");
        ASSERT_TRUE(level);
        if (std::string(c.storedLevel) == "string") EXPECT_EQ(std::get<std::string>(*level), "3");
        else EXPECT_EQ(std::get<std::int64_t>(*level), 3);
    }
}

// A site that accepts and never answers, or drips, holds up the window only for
// the client's own time-out; a vast picture is refused, a large one saved at
// the size an avatar needs.
TEST_F(SiteLoginTest, HostileSiteCostsNoMoreThanTheTimeOut) {
    const std::string unlogon = kit::Paths::resourcePath("unlogon@2x", "png");
    const std::string avatarPath = kit::Paths::documentsDir() + "/qquser.png";
    struct Case {
        std::string applogin, avatar;
        bool loggedIn;
        int savedWidth;
    };
    const Case cases[] = {
        {"stall", "ok", false, 0}, {"drip", "ok", false, 0},   {"ok", "stall", true, 0},
        {"ok", "huge", true, 0},   {"ok", "large", true, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.applogin + "/" + c.avatar);
        ASSERT_TRUE(site().setMode("applogin", c.applogin));
        ASSERT_TRUE(site().setMode("avatar", c.avatar));
        std::filesystem::remove(avatarPath);
        gIsLogin = false;
        auto start = std::chrono::steady_clock::now();
        registerLogin(LoginData{{"QQToken", "T"}});
        double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        site_->state().releaseHeld();
        // Past the time-out, well short of the loader's own 60 s.
        EXPECT_LT(waited, kLoginWaitSeconds + 8);
        EXPECT_EQ(gIsLogin, c.loggedIn);
        if (!c.loggedIn) continue;
        if (c.savedWidth == 0) {
            EXPECT_EQ(gUserImg, unlogon);
            EXPECT_FALSE(std::filesystem::exists(avatarPath));
        } else {
            EXPECT_EQ(gUserImg, avatarPath);
            auto saved = kit::Image::fromFile(avatarPath);
            ASSERT_TRUE(saved);
            EXPECT_EQ(saved->pixelWidth(), c.savedWidth);
        }
    }
}

// The post is sent from a worker: the caller gets back at once while the site
// holds the answer, and a second registration meanwhile sends nothing.
TEST_F(SiteLoginTest, WaitsOffTheMainThreadOneAtATime) {
    ASSERT_TRUE(site().setMode("applogin", "stall"));
    int done = 0;
    auto start = std::chrono::steady_clock::now();
    RVQUser().qqLoginCompleteStatus(true, LoginData{{"QQToken", "T"}}, [&] { ++done; });
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0);
    ASSERT_TRUE(kit::RunLoop::runUntil([&] { return requests("/member/post.php").size() == 1; }, 10));
    EXPECT_TRUE(RVQUser::registrationUnderWay());
    RVQUser().qqLoginCompleteStatus(true, LoginData{{"QQToken", "T"}}, [&] { ++done; });
    kit::RunLoop::runFor(0.3);
    EXPECT_EQ(requests("/member/post.php").size(), 1u);
    EXPECT_EQ(done, 0);

    ASSERT_TRUE(site().setMode("applogin", "ok"));
    site_->state().releaseHeld();
    ASSERT_TRUE(kit::RunLoop::runUntil([&] { return done == 1; }, 30));
    EXPECT_FALSE(gIsLogin) << "the held post got no answer";
    EXPECT_FALSE(RVQUser::registrationUnderWay());
    registerLogin(LoginData{{"QQToken", "T"}});
    EXPECT_TRUE(gIsLogin);
    EXPECT_EQ(done, 1);
}

TEST_F(SiteLoginTest, AnAvatarThatCannotBeWrittenLeavesTheStandIn) {
    const std::string avatarPath = kit::Paths::documentsDir() + "/qquser.png";
    // The avatar cannot be written (a folder in its place fails the write as a
    // full disk would, whoever runs the test).
    std::filesystem::create_directories(avatarPath + "/x");
    registerLogin(LoginData{{"QQToken", "T"}});
    ASSERT_TRUE(gIsLogin);
    EXPECT_EQ(gUserImg, kit::Paths::resourcePath("unlogon@2x", "png"));
    EXPECT_EQ(kit::UserDefaults::standard().stringForKey("UserImg"), gUserImg);
    EXPECT_FALSE(std::filesystem::is_regular_file(avatarPath));
}

TEST_F(SiteLoginTest, TheLoginIsOnDiskWhenThePostReturns) {
    const std::string file = kit::Paths::dataDir() + "/defaults.json";
    kit::UserDefaults::standard().loadFrom(file);
    registerLogin(LoginData{{"QQToken", "T"}});
    ASSERT_TRUE(gIsLogin);
    // Written when the registration ends, before the defaults' delayed save.
    auto saved = nlohmann::json::parse(fileBytes(file), nullptr, false);
    ASSERT_TRUE(saved.is_object());
    EXPECT_EQ(saved.value("UserID", ""), "10001");
    EXPECT_EQ(saved.value("UserImg", ""), gUserImg);
    EXPECT_EQ(saved.value("UserLevel", ""), "3");
}

TEST_F(SiteLoginTest, AvatarAddressIsDecodedAgainBeforeTheFetch) {
    registerLogin(std::nullopt);
    auto fetches = requests("/avatar.png");
    ASSERT_EQ(fetches.size(), 1u);
    EXPECT_EQ(fetches[0]["query"], "uid=10001");
}

using UnreadCountTest = MemberSiteTest;

TEST_F(UnreadCountTest, EmptyUserIdSendsNothing) {
    auto user = std::make_shared<RVQUser>();
    user->getUserinfoFromServer();
    kit::RunLoop::runFor(0.3);
    EXPECT_TRUE(requests("/member/post.php").empty());
}

TEST_F(UnreadCountTest, AnswerRoad) {
    struct Case {
        std::string mode;
        int count, level;
    };
    const Case cases[] = {{"ok", 5, 3}, {"numbers", 9, 7}, {"array", 9, 7}, {"garbage", 9, 7}, {"noanswer", 9, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        site().setMode("msgcount", c.mode);
        site_->recorder().clear();
        gUserID = "10001";
        gMsgCount = 9;
        gUserLevel = 7;
        auto user = std::make_shared<RVQUser>();
        user->getUserinfoFromServer();
        ASSERT_TRUE(kit::RunLoop::runUntil([&] { return requests("/member/post.php").size() == 1; }, 30));
        // A change is waited for; values that must stay get a moment to go wrong.
        if (c.count != 9 || c.level != 7)
            kit::RunLoop::runUntil([&] { return gMsgCount == c.count && gUserLevel == c.level; }, 30);
        else kit::RunLoop::runFor(0.3);
        EXPECT_EQ(gMsgCount, c.count);
        EXPECT_EQ(gUserLevel, c.level);
        EXPECT_EQ(recordedBody("/member/post.php"), S + field("userid", "10001"));
        EXPECT_EQ(requests("/member/post.php")[0]["query"], "action=post_msgcount");
    }
}

TEST(UnreadCountAnswer, ReadsOnlyStringsAndNoEscapes) {
    struct Case {
        std::string answer;
        int count, level;
    };
    const Case cases[] = {
        {R"({"msg":"12abc","level":"x"})", 12, 0},
        {R"({"msg":"%33","level":"4"})", 0, 4},
        {R"({"msg":3})", 9, 7},
        {"[]", 9, 7},
        {"", 9, 7},
    };
    for (const auto& c : cases) {
        gMsgCount = 9;
        gUserLevel = 7;
        RVQUser().fetchedUserinfo(c.answer);
        EXPECT_EQ(gMsgCount, c.count) << c.answer;
        EXPECT_EQ(gUserLevel, c.level) << c.answer;
    }
}
