#pragma once
// Generic password items through the Secret Service. Every call is bounded in
// time: no service, a locked collection or a refused prompt answers quickly.
#include <optional>
#include <string>

namespace kit::Keychain {
std::optional<std::string> read(const std::string& service, const std::string& account);
bool write(const std::string& service, const std::string& account, const std::string& value);
bool remove(const std::string& service, const std::string& account);
}  // namespace kit::Keychain
