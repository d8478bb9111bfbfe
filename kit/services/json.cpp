/*
 * Wraps a parsed nlohmann ordered_json document so that reading it never throws. parse owns the
 * document through a shared pointer. member and element return JSONValues whose pointer aliases a
 * node inside that same document, so each child keeps the whole document alive and no subtree is
 * copied. Each accessor checks the node's type first and answers absent instead of calling a
 * getter that would throw.
 */
#include "kit/services/json.h"

#include <nlohmann/json.hpp>

namespace kit {

std::optional<JSONValue> JSONValue::parse(std::string_view text) {
    // With exceptions turned off, malformed text gives a discarded value instead of throwing.
    auto doc = nlohmann::ordered_json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded()) return std::nullopt;
    return JSONValue(std::make_shared<const nlohmann::ordered_json>(std::move(doc)));
}

std::optional<JSONValue> JSONValue::parseObject(std::string_view text) {
    auto value = parse(text);
    if (!value || !value->isObject()) return std::nullopt;
    return value;
}

JSONValue::Type JSONValue::type() const {
    switch (node_->type()) {
    case nlohmann::json::value_t::boolean: return Type::Boolean;
    // All three numeric storage kinds report Number. Anything else, null included, reads as Null.
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float: return Type::Number;
    case nlohmann::json::value_t::string: return Type::String;
    case nlohmann::json::value_t::array: return Type::Array;
    case nlohmann::json::value_t::object: return Type::Object;
    default: return Type::Null;
    }
}

std::optional<std::string> JSONValue::string() const {
    if (!node_->is_string()) return std::nullopt;
    return node_->get<std::string>();
}

std::optional<double> JSONValue::number() const {
    if (!node_->is_number()) return std::nullopt;
    return node_->get<double>();
}

std::optional<std::int64_t> JSONValue::integer() const {
    // A float such as 3.0 is not stored as an integer, so it answers absent here.
    if (node_->is_number_integer()) {
        // An unsigned value above INT64_MAX, such as 2^63, would not fit, so it answers absent
        // rather than wrapping to a negative number.
        if (node_->is_number_unsigned() && node_->get<std::uint64_t>() > INT64_MAX) return std::nullopt;
        return node_->get<std::int64_t>();
    }
    return std::nullopt;
}

std::optional<bool> JSONValue::boolean() const {
    if (!node_->is_boolean()) return std::nullopt;
    return node_->get<bool>();
}

std::optional<JSONValue> JSONValue::member(const std::string& key) const {
    if (!node_->is_object()) return std::nullopt;
    auto it = node_->find(key);
    if (it == node_->end()) return std::nullopt;
    // The aliasing constructor shares ownership of the whole document while pointing at this
    // member.
    return JSONValue(std::shared_ptr<const nlohmann::ordered_json>(node_, &*it));
}

std::vector<std::string> JSONValue::keys() const {
    std::vector<std::string> keys;
    if (node_->is_object())
        for (const auto& item : node_->items()) keys.push_back(item.key());
    return keys;
}

std::size_t JSONValue::size() const { return node_->is_object() || node_->is_array() ? node_->size() : 0; }

std::optional<JSONValue> JSONValue::element(std::size_t index) const {
    // The index is checked first because const operator[] on an array does no bounds check.
    if (!node_->is_array() || index >= node_->size()) return std::nullopt;
    return JSONValue(std::shared_ptr<const nlohmann::ordered_json>(node_, &(*node_)[index]));
}

std::string JSONValue::dump() const {
    // Invalid UTF-8 in a string is replaced rather than thrown about.
    return node_->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace kit
