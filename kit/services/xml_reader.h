#pragma once
// Reading a small XML document in memory. Character and entity references are
// left exactly as written, and no DTD entity is ever expanded.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace pugi {
struct xml_node_struct;
class xml_document;
}  // namespace pugi

namespace kit {

// An element of a parsed document; keeps its document alive. A default one
// stands for "no element": every question to it answers empty.
class XMLElement {
public:
    XMLElement() = default;
    explicit operator bool() const { return node_ != nullptr; }

    std::string name() const;
    // The first direct child of that name; an empty element when there is none.
    XMLElement child(std::string_view name) const;
    // The attribute's value as written; "" when absent.
    std::string attribute(std::string_view name) const;
    // The element's own text (its direct text and CDATA pieces, joined); "" when none.
    std::string text() const;

private:
    friend class XMLDocument;
    XMLElement(std::shared_ptr<const pugi::xml_document> doc, pugi::xml_node_struct* node)
        : doc_(std::move(doc)), node_(node) {}
    std::shared_ptr<const pugi::xml_document> doc_;
    pugi::xml_node_struct* node_ = nullptr;
};

class XMLDocument {
public:
    // Parses UTF-8 bytes; absent when they are not a well-formed document with a root element.
    static std::optional<XMLDocument> parse(std::string_view bytes);
    XMLElement root() const;

private:
    std::shared_ptr<const pugi::xml_document> doc_;
};

}  // namespace kit
