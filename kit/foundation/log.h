#pragma once
// Diagnostics: plain lines on standard error; tests can capture them. Every
// entry is one line: control characters are escaped (a line break as \n), each
// value given to log() is cut after logValueLimit bytes and the whole entry
// after logLineLimit, so text from the network cannot forge or flood the log.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include "kit/foundation/text.h"

namespace kit {

constexpr std::size_t logValueLimit = 1000;
constexpr std::size_t logLineLimit = 4000;

void logLine(std::string_view line);
void logFormatted(std::string_view fmt, std::vector<FormatArg> args);
template <class... A>
void log(std::string_view fmt, const A&... a) {
    logFormatted(fmt, {FormatArg(a)...});
}

// `text` as one line of at most `limit` bytes (plus the note of what was cut),
// as the log writes it.
std::string logForm(std::string_view text, std::size_t limit);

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
