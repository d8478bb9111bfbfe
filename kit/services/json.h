#pragma once
// Reading JSON answers. Parsing never throws: malformed text answers absent.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace kit {

// One value of a parsed document; keeps the document alive.
class JSONValue {
public:
    enum class Type { Null, Boolean, Number, String, Array, Object };

    static std::optional<JSONValue> parse(std::string_view text);
    // Absent unless the text is a JSON object (a top-level array is not one).
    static std::optional<JSONValue> parseObject(std::string_view text);

    Type type() const;
    bool isObject() const { return type() == Type::Object; }

    // Each answers absent when the value is of another type.
    std::optional<std::string> string() const;
    std::optional<double> number() const;
    std::optional<std::int64_t> integer() const;  // whole numbers only
    std::optional<bool> boolean() const;

    // Object members and array elements; absent when missing or not a container.
    std::optional<JSONValue> member(const std::string& key) const;
    std::vector<std::string> keys() const;  // in the text's order
    std::size_t size() const;               // elements or members
    std::optional<JSONValue> element(std::size_t index) const;

    std::string dump() const;  // compact JSON text

private:
    JSONValue(std::shared_ptr<const nlohmann::ordered_json> node) : node_(std::move(node)) {}
    std::shared_ptr<const nlohmann::ordered_json> node_;  // aliases into the whole document
};

}  // namespace kit
