/*
 * Tests that XMLDocument::parse returns a document only for strictly well-formed XML and refuses
 * what a lenient parser would take. They also check that XMLElement reads children, attributes and
 * text exactly as written, leaving references undecoded. A document type of any kind is refused.
 * Text of white space alone is kept. An element holds a shared reference to its document, so it
 * can outlive the XMLDocument it came from.
 */
#include <gtest/gtest.h>

#include "kit/services/xml_reader.h"

using kit::XMLDocument;

namespace {

TEST(XMLReaderTest, ParseGivesARootOnlyForWellFormedDocuments) {
    // Each case pairs the input bytes with the root name parse must report, or nullopt when parse
    // must give nothing.
    struct Case {
        std::string bytes;
        std::optional<std::string> root;
    };
    const Case cases[] = {
        {"<versioninfo><update/></versioninfo>", "versioninfo"},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a/>", "a"},
        {"\xEF\xBB\xBF<bom/>", "bom"},
        {"not xml at all", std::nullopt},
        {"", std::nullopt},
        {"<a><b></a>", std::nullopt},
        {"<html><body>502 Bad Gateway", std::nullopt},
        // What a lenient parser takes: a stray "&", a second root, text around the root,
        // "<" in an attribute, an entity no DTD declares, a declaration after the root.
        {"<a><t>A & B</t></a>", std::nullopt},
        {"<a>&amp</a>", std::nullopt},
        {"<a>&#x;</a>", std::nullopt},
        {"<a>&nbsp;</a>", std::nullopt},
        {"<a/><b/>", std::nullopt},
        {"<a/>trailing", std::nullopt},
        {"leading<a/>", std::nullopt},
        {"<a x='1<2'/>", std::nullopt},
        {"<a x='&y;'/>", std::nullopt},
        {"<a/><?xml version=\"1.0\"?>", std::nullopt},
        {"<!-- c --><?pi x?><a>&amp;&lt;&gt;&quot;&apos;&#20320;&#x4F60;</a><!-- d -->\n\n", "a"},
    };
    for (const auto& c : cases) {
        auto doc = XMLDocument::parse(c.bytes);
        // Presence is compared first, so a wrong acceptance and a wrong refusal both fail, and
        // streaming the bytes names the failing input.
        EXPECT_EQ(doc.has_value(), c.root.has_value()) << c.bytes;
        // The root name is checked only when both sides have a document, so a refused case never
        // dereferences an empty optional.
        if (doc && c.root) {
            EXPECT_EQ(doc->root().name(), *c.root);
        }
    }
}

TEST(XMLReaderTest, ReadsChildrenAttributesAndTextAsWritten) {
    // The nested version under deep is not a direct child of root, so child must skip it and find
    // the one reading 1.2.
    auto doc = XMLDocument::parse("<root>"
                                  "  <deep><version value=\"9.9\"/></deep>"
                                  "  <version value=\"1.2\" other=\"x\">ignored</version>"
                                  "  <version value=\"3.4\"/>"
                                  "  <url value=\"http://h/p?a=1&amp;b=2\"/>"
                                  "  <text>one&amp;two &lt;b&gt; &#20320;</text>"
                                  "  <mixed>a<!-- note -->b<![CDATA[<c>]]></mixed>"
                                  "  <empty value=\"\"></empty>"
                                  "</root>");
    ASSERT_TRUE(doc);
    auto root = doc->root();
    EXPECT_EQ(root.child("version").attribute("value"), "1.2");  // first direct child only
    // Escapes are not decoded, so the attribute still holds the five characters of the ampersand
    // reference.
    EXPECT_EQ(root.child("url").attribute("value"), "http://h/p?a=1&amp;b=2");
    // Character references stay as written too; nothing is turned into the characters they name.
    EXPECT_EQ(root.child("text").text(), "one&amp;two &lt;b&gt; &#20320;");
    // The comment contributes nothing, and the CDATA piece joins the two text pieces: "a" + "b" +
    // "<c>" gives "ab<c>".
    EXPECT_EQ(root.child("mixed").text(), "ab<c>");

    struct Case {
        std::string child, attribute, value, text;
        bool present;
    };
    // These cover a present element with an empty attribute, a present element lacking the
    // attribute but having text, and an absent element whose every answer is empty.
    const Case cases[] = {
        {"empty", "value", "", "", true},
        {"version", "missing", "", "ignored", true},
        {"nothing", "value", "", "", false},
    };
    for (const auto& c : cases) {
        auto e = root.child(c.child);
        EXPECT_EQ(static_cast<bool>(e), c.present) << c.child;
        EXPECT_EQ(e.attribute(c.attribute), c.value) << c.child;
        EXPECT_EQ(e.text(), c.text) << c.child;
    }
    // Asking an empty element for a child yields another empty element, so lookups can be chained
    // without checks.
    EXPECT_FALSE(root.child("nothing").child("version"));
}

// A document type could declare entities; none is ever expanded, and a
// document that brings one is not read at all.
TEST(XMLReaderTest, DocumentTypesAreRefused) {
    // The internal subset declares entities, and the whole document is refused rather than read
    // with them unexpanded.
    EXPECT_FALSE(XMLDocument::parse("<!DOCTYPE r [<!ENTITY x \"expanded\"><!ENTITY f SYSTEM \"file:///etc/passwd\">]>"
                                    "<r a=\"&x;\">&x;&f;</r>"));
    // Even a bare document type with no declarations is refused.
    EXPECT_FALSE(XMLDocument::parse("<!DOCTYPE r><r/>"));
}

TEST(XMLReaderTest, TextOfWhiteSpaceAloneIsKept) {
    // The title holds only spaces, which would be dropped without the parse option that keeps
    // white-space-only text.
    auto doc = XMLDocument::parse("<r>\n  <title>   </title>\n  <text> a </text>\n</r>");
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->root().child("title").text(), "   ");
    EXPECT_EQ(doc->root().child("text").text(), " a ");
}

TEST(XMLReaderTest, ElementsKeepTheirDocumentAlive) {
    kit::XMLElement update;
    {
        // The document is a local of this block and goes out of scope at its end.
        auto doc = XMLDocument::parse("<r><update><title>kept</title></update></r>");
        update = doc->root().child("update");
    }
    // The element's shared reference to the document keeps its node valid after the block ends.
    EXPECT_EQ(update.child("title").text(), "kept");
}

}  // namespace
