/*
 * Checks the JSON wrapper: which texts parse at all and which parse as objects, that each typed
 * accessor answers only for a value of its own type, and that a member taken out stays usable
 * after the parsed document is gone.
 */
#include <gtest/gtest.h>

#include "kit/services/json.h"

using kit::JSONValue;

namespace {

TEST(JSONTest, MalformedTextIsAbsentAndOnlyObjectsAreObjects) {
    struct Case {
        std::string text;
        bool parses;
        bool object;
    };
    // The last case is well-formed apart from a byte that is not valid UTF-8, so the whole text is
    // rejected; arrays and strings parse but are not objects.
    const Case cases[] = {
        {R"({"a":1})", true, true}, {R"([1,2])", true, false}, {R"("s")", true, false},
        {R"({"a":)", false, false}, {"", false, false},        {"{\"a\":\"\xff\"}", false, false},  // not UTF-8
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JSONValue::parse(c.text).has_value(), c.parses) << c.text;
        EXPECT_EQ(JSONValue::parseObject(c.text).has_value(), c.object) << c.text;
    }
}

TEST(JSONTest, MembersAnswerOnlyForTheirOwnType) {
    auto v = JSONValue::parseObject(R"({"s":"3","n":3,"f":1.5,"b":true,"z":null,"a":["x"],"o":{"k":"v"}})");
    ASSERT_TRUE(v);
    // keys() keeps the order of the text, not a sorted one.
    EXPECT_EQ(v->keys(), (std::vector<std::string>{"s", "n", "f", "b", "z", "a", "o"}));
    EXPECT_EQ(v->member("s")->string(), "3");
    // A numeric string is not an integer, and a fractional number is not one either.
    EXPECT_FALSE(v->member("s")->integer());
    EXPECT_FALSE(v->member("n")->string());
    EXPECT_EQ(v->member("n")->integer(), 3);
    EXPECT_EQ(v->member("f")->number(), 1.5);
    EXPECT_FALSE(v->member("f")->integer());
    EXPECT_EQ(v->member("b")->boolean(), true);
    EXPECT_EQ(v->member("z")->type(), JSONValue::Type::Null);
    EXPECT_FALSE(v->member("missing"));
    EXPECT_EQ(v->member("a")->element(0)->string(), "x");
    EXPECT_FALSE(v->member("a")->element(1));
    EXPECT_EQ(v->member("o")->member("k")->string(), "v");
    // member() on a non-object answers empty instead of failing.
    EXPECT_FALSE(v->member("s")->member("k"));
}

TEST(JSONTest, ValuesOutliveTheirParent) {
    std::optional<JSONValue> inner;
    {
        auto v = JSONValue::parseObject(R"({"o":{"k":"v"}})");
        inner = v->member("o");
    }
    EXPECT_EQ(inner->member("k")->string(), "v");
    EXPECT_EQ(inner->dump(), R"({"k":"v"})");
}

}  // namespace
