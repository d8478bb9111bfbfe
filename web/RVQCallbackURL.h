#pragma once
// A bridge request taken apart: the command (the address's host) and its
// parameters (the query split at "&" and "="). Nothing is decoded here; each
// command decides which of its values it percent-decodes.
#include <map>
#include <optional>
#include <string>

class RVQCallbackURL {
public:
    explicit RVQCallbackURL(const std::optional<std::string>& url);

    const std::optional<std::string>& methodName() const { return methodName_; }
    const std::map<std::string, std::string>& methodParams() const { return methodParams_; }
    std::optional<std::string> getParamNamed(const std::string& name) const;

private:
    std::optional<std::string> methodName_;
    std::map<std::string, std::string> methodParams_;
};
