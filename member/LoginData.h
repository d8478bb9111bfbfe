#pragma once
// The login data of a finished QQ login, in the order it is built: "QQToken",
// "QQNickName", "QQOpenID", "QQFigureUrl". Built from stored values it ends at the
// first absent one.
#include <optional>
#include <string>
#include <utility>
#include <vector>

using LoginData = std::vector<std::pair<std::string, std::string>>;

// The stored login values ("QQToken", ... from the user defaults) in their order,
// ending at the first one absent.
LoginData storedLoginData();

// The value under `key`, absent when the data has none.
inline std::optional<std::string> loginValue(const std::optional<LoginData>& data, const std::string& key) {
    if (!data) return std::nullopt;
    for (const auto& [k, v] : *data)
        if (k == key) return v;
    return std::nullopt;
}
