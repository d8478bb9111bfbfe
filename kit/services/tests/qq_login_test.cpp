/*
 * Checks the two parsers for QQ's answers: the open id taken from a callback text, bare or wrapped
 * in callback( ... ), and the parameters read from a redirect address.
 */
#include <gtest/gtest.h>

#include "kit/services/qq_login.h"

TEST(QQAnswers, OpenIdFromTheCallbackForm) {
    struct Case {
        std::string text;
        std::optional<std::string> openId;
    };
    // An error answer, an empty or non-string open id, an array, and unparsable or empty text all
    // give no open id.
    const Case cases[] = {
        {"callback( {\"client_id\":\"100371282\",\"openid\":\"1F3A\"} );\n", std::string("1F3A")},
        {"{\"openid\":\"X\"}", std::string("X")},
        {"callback( {\"error\":100016,\"error_description\":\"access token check failed\"} );", std::nullopt},
        {"callback( {\"openid\":\"\"} );", std::nullopt},
        {"callback( {\"openid\":42} );", std::nullopt},
        {"callback( [] );", std::nullopt},
        {"} garbage {", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(kit::qqOpenIdFromCallback(c.text), c.openId) << c.text;
}

TEST(QQAnswers, ParametersOfTheRedirectFragmentOrQuery) {
    using Params = std::vector<std::pair<std::string, std::string>>;
    // Percent escapes are decoded: A%2BB becomes A+B.
    EXPECT_EQ(kit::qqAnswerParameters("auth://www.qq.com#access_token=A%2BB&expires_in=7776000&state=S"),
              (Params{{"access_token", "A+B"}, {"expires_in", "7776000"}, {"state", "S"}}));
    // With both a query and a fragment, only the fragment is read; the empty pair from && is
    // dropped and a key without = gets an empty value.
    EXPECT_EQ(kit::qqAnswerParameters("auth://www.qq.com?x=1#error=access_denied&&flag"),
              (Params{{"error", "access_denied"}, {"flag", ""}}));
    // An escape that is not valid hex is kept as written.
    EXPECT_EQ(kit::qqAnswerParameters("tencent1://qzapp?openid=O&bad=%zz"), (Params{{"openid", "O"}, {"bad", "%zz"}}));
    EXPECT_TRUE(kit::qqAnswerParameters("auth://www.qq.com").empty());
}
