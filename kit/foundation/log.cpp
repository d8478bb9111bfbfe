/*
 * Turns each log entry into one escaped, length-capped line and hands it to a single replaceable
 * sink, which writes to stderr by default. String values given to log() are cut first, then the
 * whole formatted entry. The sink runs under one mutex, and LogCapture swaps in a sink that
 * records each line and passes it on to the sink it replaced.
 */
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

// Where a cut may fall: not inside a UTF-8 sequence.
std::size_t cutPoint(std::string_view text, std::size_t limit) {
    // Called only with a limit below the text's size. Steps back over UTF-8 continuation bytes
    // (10xxxxxx): for "abcd" followed by the two-byte "é" with limit 5, byte 5 continues the "é",
    // so the cut falls at 4.
    std::size_t at = limit;
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
    return at;
}

void appendEscaped(std::string& out, char c) {
    switch (c) {
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    default: break;
    }
    auto byte = static_cast<unsigned char>(c);
    // Other control bytes and DEL become \xNN, so ESC is written as \x1b. Bytes from 0x80 up pass
    // unchanged, which keeps UTF-8 readable.
    if (byte < 0x20 || byte == 0x7F) {
        static constexpr char hex[] = "0123456789abcdef";
        out += "\\x";
        out += hex[byte >> 4];
        out += hex[byte & 0xF];
    } else {
        out += c;
    }
}

std::function<void(std::string_view)>& sink() {
    static std::function<void(std::string_view)> s = writeToStderr;
    return s;
}

}  // namespace

std::string logForm(std::string_view text, std::size_t limit) {
    // The limit counts input bytes, before escaping. A 4100-byte line under limit 4000 ends with
    // "... (100 bytes cut)".
    std::string_view kept = text.size() > limit ? text.substr(0, cutPoint(text, limit)) : text;
    std::string out;
    out.reserve(kept.size() + 32);
    for (char c : kept) appendEscaped(out, c);
    if (kept.size() < text.size()) out += format("... (%lu bytes cut)", text.size() - kept.size());
    return out;
}

void logLine(std::string_view line) {
    // Formatted before the lock is taken, so the lock covers only the sink call.
    std::string entry = logForm(line, logLineLimit);
    std::lock_guard lock(sinkMutex());
    sink()(entry);
}

void logFormatted(std::string_view fmt, std::vector<FormatArg> args) {
    for (auto& arg : args)
        if (arg.kind == FormatArg::Kind::String && arg.s.size() > logValueLimit) arg.s = logForm(arg.s, logValueLimit);
    logLine(formatArgs(fmt, args));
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

// Restores the sink this capture replaced, so nested captures must end in reverse order.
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
