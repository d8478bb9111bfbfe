#include "kit/services/xml_reader.h"

#include <algorithm>
#include <cctype>
#include <pugixml.hpp>

namespace kit {
namespace {

// Each "&" must begin a reference: one of the five entities XML defines or a
// character reference. Without a DTD no other entity exists.
bool referencesAreWellFormed(std::string_view text) {
    for (std::size_t at = text.find('&'); at != std::string_view::npos; at = text.find('&', at + 1)) {
        std::size_t end = text.find(';', at);
        if (end == std::string_view::npos) return false;
        std::string_view name = text.substr(at + 1, end - at - 1);
        if (name.starts_with("#x")) {
            if (name.size() < 3 ||
                !std::all_of(name.begin() + 2, name.end(), [](unsigned char c) { return std::isxdigit(c); }))
                return false;
        } else if (name.starts_with("#")) {
            if (name.size() < 2 ||
                !std::all_of(name.begin() + 1, name.end(), [](unsigned char c) { return std::isdigit(c); }))
                return false;
        } else if (name != "amp" && name != "lt" && name != "gt" && name != "quot" && name != "apos") {
            return false;
        }
    }
    return true;
}

bool contentIsWellFormed(pugi::xml_node element) {
    for (auto a : element.attributes()) {
        std::string_view value = a.value();
        if (value.find('<') != std::string_view::npos || !referencesAreWellFormed(value)) return false;
    }
    for (auto c : element.children()) {
        if (c.type() == pugi::node_element && !contentIsWellFormed(c)) return false;
        if (c.type() == pugi::node_pcdata && !referencesAreWellFormed(c.value())) return false;
    }
    return true;
}

// pugixml is lenient where XML is not: it keeps a second top-level element,
// drops text around the root and takes any "&". Outside the root only the
// declaration (first), comments, processing instructions and white space may
// stand; a document type is refused, so no entity of a DTD is ever declared.
bool isWellFormed(const pugi::xml_document& doc) {
    int elements = 0;
    bool first = true;
    for (auto c : doc.children()) {
        switch (c.type()) {
        case pugi::node_element: ++elements; break;
        case pugi::node_declaration:
            if (!first) return false;
            break;
        case pugi::node_comment:
        case pugi::node_pi: break;
        default: return false;  // text, CDATA or a document type
        }
        first = false;
    }
    return elements == 1 && contentIsWellFormed(doc.document_element());
}

}  // namespace

std::optional<XMLDocument> XMLDocument::parse(std::string_view bytes) {
    auto doc = std::make_shared<pugi::xml_document>();
    // parse_escapes off: "&amp;" stays those five characters. DTD entities are never
    // expanded. As a fragment, text outside the root is kept, so it can be refused;
    // a text of white space alone is kept too.
    unsigned options = (pugi::parse_default & ~pugi::parse_escapes) | pugi::parse_ws_pcdata_single |
                       pugi::parse_declaration | pugi::parse_doctype | pugi::parse_pi | pugi::parse_comments |
                       pugi::parse_fragment;
    auto ok = doc->load_buffer(bytes.data(), bytes.size(), options, pugi::encoding_utf8);
    if (!ok || !doc->document_element() || !isWellFormed(*doc)) return std::nullopt;
    XMLDocument parsed;
    parsed.doc_ = std::move(doc);
    return parsed;
}

XMLElement XMLDocument::root() const { return XMLElement(doc_, doc_->document_element().internal_object()); }

std::string XMLElement::name() const { return pugi::xml_node(node_).name(); }

XMLElement XMLElement::child(std::string_view name) const {
    for (auto c : pugi::xml_node(node_).children()) {
        if (c.type() == pugi::node_element && name == c.name()) return XMLElement(doc_, c.internal_object());
    }
    return {};
}

std::string XMLElement::attribute(std::string_view name) const {
    for (auto a : pugi::xml_node(node_).attributes()) {
        if (name == a.name()) return a.value();
    }
    return {};
}

std::string XMLElement::text() const {
    std::string text;
    for (auto c : pugi::xml_node(node_).children()) {
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) text += c.value();
    }
    return text;
}

}  // namespace kit
