/*
 * Tests the site's request record. With Options.recordFile set, each request other than a control
 * request becomes one JSON object holding the method, the raw path and query, the header fields
 * and the body in base64. The same objects are written one per line to the file and are answered
 * by /__control/requests. Further tests cover clearing the record, refusing bad control queries
 * and restoring defaults on reset.
 */
#include <fstream>

#include "devsite/recorder.h"
#include "site_fixture.h"

namespace devsite {
namespace {

class RecordTest : public SiteTest {
protected:
    // SetUp calls this before it builds the site, so the file name is known before the first
    // request is recorded.
    Options options() override {
        // One file per test: each runs in its own process, at the same time as the others.
        file = ::testing::TempDir() + "/devsite-record-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" + std::to_string(getpid()) +
               ".jsonl";
        // Removes what an earlier run may have left, so the file holds only this test's lines.
        std::remove(file.c_str());
        Options o;
        o.recordFile = file;
        return o;
    }
    void TearDown() override {
        SiteTest::TearDown();
        // Removes the file only after the site has stopped, so nothing writes to it afterwards.
        std::remove(file.c_str());
    }
    std::string file;
};

// The explicit length keeps the NUL byte, which the literal alone would cut off.
TEST_F(RecordTest, EachRequestIsOneLineWithRawAddressFieldsAndBody) {
    // Bytes that are not UTF-8 and a multipart body without its closing delimiter
    // must come through unchanged.
    std::string body = clientBody({{"userid", "42"}}) + std::string("\xff\x00\x01", 3);
    auto r = client->Post("/member/post.php?action=post_msgcount&x=%E5%92%94", {{"X-Probe", "1"}}, body, kClientType);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    ASSERT_TRUE(client->Get("/kf/?from=1"));

    auto all = requests();
    ASSERT_EQ(all.size(), 2u);
    const auto& post = all[0];
    EXPECT_EQ(post["method"], "POST");
    EXPECT_EQ(post["path"], "/member/post.php");
    // The query is recorded as it arrived, with its escapes still in place.
    EXPECT_EQ(post["query"], "action=post_msgcount&x=%E5%92%94");
    EXPECT_EQ(post["headers"]["Content-Type"], kClientType);
    EXPECT_EQ(post["headers"]["X-Probe"], "1");
    EXPECT_EQ(post["headers"]["Host"], host());
    // The record holds only the fields the client sent; the peer address is not added to the
    // headers.
    EXPECT_FALSE(post["headers"].contains("REMOTE_ADDR"));
    EXPECT_EQ(base64Decode(post["body"].get<std::string>()), body);
    EXPECT_EQ(all[1]["path"], "/kf/");
    EXPECT_EQ(all[1]["query"], "from=1");
    // A request with no body records an empty string.
    EXPECT_EQ(all[1]["body"], "");

    // Each line of the file parses alone and equals the entry that /__control/requests answered.
    std::ifstream in(file);
    std::string line;
    std::vector<nlohmann::json> lines;
    while (std::getline(in, line)) lines.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], post);
}

TEST_F(RecordTest, ControlRequestsAreNotRecordedAndClearEmptiesTheRecord) {
    // Only this fetch is recorded; the control post that sets the mode is not, so the count is 1.
    ASSERT_TRUE(client->Get("/?from=1"));
    setMode("applogin", "plain");
    EXPECT_EQ(requests().size(), 1u);
    // The path filter matches whole paths: the fetch was recorded as "/", so "/kf/" finds nothing.
    EXPECT_EQ(requests("/kf/").size(), 0u);
    control("/__control/clear");
    EXPECT_EQ(requests().size(), 0u);
}

TEST_F(RecordTest, PostWithoutLengthFieldIsAnEmptyBody) {
    std::string answer =
        rawExchange(port, "POST /sink/push HTTP/1.1\r\nHost: " + host() + "\r\nConnection: close\r\n\r\n");
    // The first 15 bytes are the status line "HTTP/1.1 200 OK", so a POST without a length field
    // is answered as a complete request.
    EXPECT_EQ(answer.substr(0, 15), "HTTP/1.1 200 OK");
    auto entry = requests("/sink/push").at(0);
    EXPECT_EQ(entry["body"], "");
    EXPECT_FALSE(entry["headers"].contains("Content-Length"));
}

TEST_F(RecordTest, ControlRefusesUnknownNamesAndValuesAndResetRestoresDefaults) {
    // The four queries are refused with 400: an unknown mode value, an unknown mode name, a
    // missing value and an unknown value name.
    for (const char* query : {"mode?name=applogin&value=bogus", "mode?name=bogus&value=ok", "mode?name=applogin",
                              "value?name=bogus&value=1"}) {
        auto r = client->Post(std::string("/__control/") + query);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 400) << query;
    }
    auto state = [&] { return nlohmann::json::parse(client->Get("/__control/state")->body); };
    EXPECT_EQ(state()["modes"]["applogin"]["value"], "ok");

    setMode("applogin", "array");
    // The value arrives percent-escaped and is stored decoded, as the check below shows.
    control("/__control/value?name=nickname&value=%E5%B0%8F%E6%98%8E");
    EXPECT_EQ(state()["modes"]["applogin"]["value"], "array");
    EXPECT_EQ(state()["values"]["nickname"], "小明");
    // Reset brings back the default modes and values, here mode "ok" and the default nickname.
    control("/__control/reset");
    EXPECT_EQ(state()["modes"]["applogin"]["value"], "ok");
    EXPECT_EQ(state()["values"]["nickname"], "咔咔玩家");
}

}  // namespace
}  // namespace devsite
