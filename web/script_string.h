#pragma once
// Text placed inside a double-quoted script string so that the script receives it
// unchanged: quotes, backslashes, control characters, U+2028/U+2029 and "</" are
// escaped. Absent values write the absent-value text "(null)".
#include <optional>
#include <string>

std::string scriptStringContent(const std::optional<std::string>& value);
