#pragma once
// Reads the parts of a multipart form body. Lenient on purpose: the client's
// site posts begin with a line break and end without the closing delimiter.
#include <string>
#include <string_view>
#include <vector>

namespace devsite {

struct FormPart {
    std::string name;
    std::string filename;
    std::string contentType;
    std::string data;
};

// The boundary of a "multipart/form-data; boundary=..." type; empty when none.
std::string multipartBoundary(std::string_view contentType);
std::vector<FormPart> formParts(std::string_view body, std::string_view boundary);
// The data of the first part with this name; empty when there is none.
std::string formField(const std::vector<FormPart>& parts, std::string_view name);

}  // namespace devsite
