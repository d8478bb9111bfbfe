#include "kit/services/xml_reader.h"

#include <pugixml.hpp>

namespace kit {

std::optional<XMLDocument> XMLDocument::parse(std::string_view bytes) {
    auto doc = std::make_shared<pugi::xml_document>();
    // parse_escapes off: "&amp;" stays those five characters. pugixml never expands
    // DTD entities, so a document cannot blow up or reach outside itself.
    auto ok = doc->load_buffer(bytes.data(), bytes.size(), pugi::parse_default & ~pugi::parse_escapes,
                               pugi::encoding_utf8);
    if (!ok || !doc->document_element()) return std::nullopt;
    XMLDocument parsed;
    parsed.doc_ = std::move(doc);
    return parsed;
}

XMLElement XMLDocument::root() const {
    return XMLElement(doc_, doc_->document_element().internal_object());
}

std::string XMLElement::name() const {
    return pugi::xml_node(node_).name();
}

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
