#pragma once
// Small text helpers of the local site.
#include <string>
#include <string_view>

namespace devsite {

// Percent-escapes every byte but the unreserved characters (letters, digits, "-._~").
std::string percentEscape(std::string_view text);
// Replaces every "%XX"; a malformed escape stays as it stands. "+" stays "+".
std::string percentDecode(std::string_view text);
std::string htmlEscape(std::string_view text);
std::string base64(std::string_view bytes);
std::string base64Decode(std::string_view text);
std::string replaceAll(std::string text, std::string_view from, std::string_view to);
// One parameter of a raw query ("a=1&b=2"), decoded; empty when absent.
std::string queryValue(std::string_view query, std::string_view name);
// The leading integer of a stored setting, `fallback` when there is none.
int integerOr(const std::string& text, int fallback);

}  // namespace devsite
