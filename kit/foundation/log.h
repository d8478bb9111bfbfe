#pragma once
// Diagnostics: plain lines on standard error; tests can capture them.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include "kit/foundation/text.h"

namespace kit {

void logLine(std::string_view line);
template <class... A>
void log(std::string_view fmt, const A&... a) {
    logLine(format(fmt, a...));
}

// Captures every logged line while alive (tests); nests.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    std::vector<std::string> lines() const;
    bool contains(std::string_view fragment) const;

private:
    std::function<void(std::string_view)> previous_;
    std::shared_ptr<std::vector<std::string>> lines_;
};

}  // namespace kit
