#include "kit/foundation/log.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace kit {
namespace {

std::mutex& sinkMutex() {
    static std::mutex m;
    return m;
}

void writeToStderr(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

std::function<void(std::string_view)>& sink() {
    static std::function<void(std::string_view)> s = writeToStderr;
    return s;
}

}  // namespace

void logLine(std::string_view line) {
    std::lock_guard lock(sinkMutex());
    sink()(line);
}

LogCapture::LogCapture() : lines_(std::make_shared<std::vector<std::string>>()) {
    std::lock_guard lock(sinkMutex());
    previous_ = sink();
    auto lines = lines_;
    auto previous = previous_;
    // Keep passing lines on, so outer captures and stderr still see them.
    sink() = [lines, previous](std::string_view line) {
        lines->emplace_back(line);
        previous(line);
    };
}

LogCapture::~LogCapture() {
    std::lock_guard lock(sinkMutex());
    sink() = previous_;
}

std::vector<std::string> LogCapture::lines() const {
    std::lock_guard lock(sinkMutex());
    return *lines_;
}

bool LogCapture::contains(std::string_view fragment) const {
    std::lock_guard lock(sinkMutex());
    return std::any_of(lines_->begin(), lines_->end(),
                       [&](const std::string& line) { return line.find(fragment) != std::string::npos; });
}

}  // namespace kit
