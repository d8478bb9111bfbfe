/*
 * Pulls fields out of multipart form bodies. multipartBoundary takes the boundary from the
 * Content-Type; formParts cuts the body at each "--boundary" and reads every part's
 * Content-Disposition name and filename and its Content-Type through the two header helpers;
 * formField returns the data of the first part with a given name. Missing pieces give empty
 * strings or drop the part.
 */
#include "devsite/multipart.h"

#include <algorithm>
#include <cctype>

namespace devsite {
namespace {

// The quoted value of a header parameter: name="value".
std::string headerParameter(std::string_view headers, std::string_view name) {
    std::string key = std::string(name) + "=\"";
    // The search resumes one past each hit: in `filename="a"; name="b"` the hit inside filename
    // follows 'e' and is skipped, the next one is taken. Unquoted values are not found.
    for (size_t at = headers.find(key); at != std::string_view::npos; at = headers.find(key, at + 1)) {
        if (at > 0 && headers[at - 1] != ' ' && headers[at - 1] != ';') continue;  // "filename" is not "name"
        size_t start = at + key.size(), end = headers.find('"', start);
        if (end != std::string_view::npos) return std::string(headers.substr(start, end - start));
    }
    return {};
}

std::string headerLine(std::string_view headers, std::string_view name) {
    for (size_t start = 0; start < headers.size();) {
        size_t end = headers.find("\r\n", start);
        std::string_view line = headers.substr(start, end - start);
        // The name is compared without case and must be followed at once by a colon; spaces after
        // the colon are dropped.
        if (line.size() > name.size() && line[name.size()] == ':' &&
            std::equal(name.begin(), name.end(), line.begin(), [](char a, char b) {
                return std::tolower((unsigned char)a) == std::tolower((unsigned char)b);
            })) {
            std::string_view value = line.substr(name.size() + 1);
            while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
            return std::string(value);
        }
        if (end == std::string_view::npos) break;
        start = end + 2;
    }
    return {};
}

}  // namespace

std::string multipartBoundary(std::string_view contentType) {
    if (contentType.rfind("multipart/", 0) != 0) return {};
    size_t at = contentType.find("boundary=");
    if (at == std::string_view::npos) return {};
    // 9 is the length of "boundary="; `multipart/form-data; boundary="ab"; x=1` gives ab.
    std::string_view b = contentType.substr(at + 9);
    b = b.substr(0, b.find(';'));
    if (b.size() >= 2 && b.front() == '"' && b.back() == '"') b = b.substr(1, b.size() - 2);
    return std::string(b);
}

std::vector<FormPart> formParts(std::string_view body, std::string_view boundary) {
    std::vector<FormPart> parts;
    // An empty boundary would make "--" match anywhere, so nothing is parsed.
    if (boundary.empty()) return parts;
    const std::string delimiter = "--" + std::string(boundary);
    // Bytes before the first delimiter, such as a leading line break, are ignored.
    size_t at = body.find(delimiter);
    while (at != std::string_view::npos) {
        size_t start = at + delimiter.size();
        if (body.substr(start, 2) == "--") break;  // closing delimiter
        if (body.substr(start, 2) == "\r\n") start += 2;
        // Without a later delimiter the part runs to the end of the body, which keeps the last
        // part when the closing delimiter is missing.
        size_t next = body.find("\r\n" + delimiter, start);
        std::string_view part = body.substr(start, next == std::string_view::npos ? body.size() - start : next - start);
        size_t blank = part.find("\r\n\r\n");
        // A part with no blank line between its headers and its data is dropped.
        if (blank != std::string_view::npos) {
            std::string_view headers = part.substr(0, blank + 2);
            std::string disposition = headerLine(headers, "Content-Disposition");
            parts.push_back({headerParameter(disposition, "name"), headerParameter(disposition, "filename"),
                             headerLine(headers, "Content-Type"), std::string(part.substr(blank + 4))});
        }
        // next + 2 steps over the line break so at lands on the delimiter itself.
        at = next == std::string_view::npos ? next : next + 2;
    }
    return parts;
}

std::string formField(const std::vector<FormPart>& parts, std::string_view name) {
    for (const auto& p : parts)
        if (p.name == name) return p.data;
    return {};
}

}  // namespace devsite
