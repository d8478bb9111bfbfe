/*
 * Records each incoming request as one JSON object: the method, the target split at its first "?"
 * into path and query, the headers with httplib's own address fields left out and repeated names
 * merged, and the body in base64. Each entry is appended to the optional record file and to the
 * in-memory list under one mutex. That list can be read back whole or filtered by exact path, and
 * cleared on its own.
 */
#include "devsite/recorder.h"

#include <stdexcept>

#include <httplib.h>

#include "devsite/text.h"

namespace devsite {
namespace {

// httplib adds these to the request's fields; the client never sent them.
bool isPseudoField(const std::string& name) {
    // These four names are the only ones entry() drops; every other header is kept as the client
    // sent it.
    return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT";
}

}  // namespace

// With no file given, entries are kept in memory only. The file is opened for appending, so
// earlier runs' lines stay in it, and a file that cannot be opened stops construction with an
// exception.
Recorder::Recorder(const std::optional<std::string>& file) {
    if (!file) return;
    file_.open(*file, std::ios::app | std::ios::binary);
    if (!file_) throw std::runtime_error("cannot write the record file " + *file);
}

nlohmann::ordered_json Recorder::entry(const httplib::Request& request) {
    const std::string& target = request.target;
    size_t mark = target.find('?');
    nlohmann::ordered_json headers = nlohmann::ordered_json::object();
    for (const auto& [name, value] : request.headers) {
        if (isPseudoField(name)) continue;
        // A second field with the same name is appended to the first, so "Accept: a" then "Accept:
        // b" records as "a, b".
        if (headers.contains(name)) headers[name] = headers[name].get<std::string>() + ", " + value;
        else headers[name] = value;
    }
    return {{"method", request.method},
            {"path", target.substr(0, mark)},
            {"query", mark == std::string::npos ? std::string() : target.substr(mark + 1)},
            {"headers", headers},
            {"body", base64(request.body)}};
}

void Recorder::add(const httplib::Request& request) {
    auto line = entry(request);
    // The entry is built before the lock is taken. The lock then covers both the file write and
    // the list, so lines from concurrent requests never interleave and both records keep the same
    // order.
    std::lock_guard lock(mutex_);
    if (file_.is_open()) {
        // The replace handler turns bytes that are not valid UTF-8 (in a header value, say) into
        // replacement characters instead of making dump() throw. Flushing each line keeps the file
        // current while the server runs.
        file_ << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
        file_.flush();
    }
    entries_.push_back(std::move(line));
}

nlohmann::ordered_json Recorder::entries(const std::optional<std::string>& path) const {
    std::lock_guard lock(mutex_);
    auto all = nlohmann::ordered_json::array();
    for (const auto& e : entries_)
        if (!path || e["path"] == *path) all.push_back(e);
    return all;
}

void Recorder::clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

}  // namespace devsite
