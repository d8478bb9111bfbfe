#pragma once
// A multipart/form-data body with a boundary of its own (a fresh UUID each time),
// for the service clients' posts. Field names are the clients' own constants.
#include <optional>
#include <string>
#include "kit/foundation/text.h"

namespace kit {

class MultipartBody {
public:
    MultipartBody() : boundary_("kelva-" + makeUUID()) {}

    // An absent value adds no part.
    void field(const std::string& name, const std::optional<std::string>& value) {
        if (!value) return;
        body_ += "--" + boundary_ + "\r\n";
        body_ += "Content-Disposition: form-data; name=\"" + name + "\"\r\n\r\n";
        body_ += *value + "\r\n";
    }
    void file(const std::string& name, const std::string& fileName, const std::string& type, const std::string& bytes) {
        body_ += "--" + boundary_ + "\r\n";
        body_ += "Content-Disposition: form-data; name=\"" + name + "\"; filename=\"" + fileName + "\"\r\n";
        body_ += "Content-Type: " + type + "\r\n\r\n";
        body_ += bytes + "\r\n";
    }
    std::string contentType() const { return "multipart/form-data; boundary=" + boundary_; }
    std::string finish() const { return body_ + "--" + boundary_ + "--\r\n"; }

private:
    std::string boundary_;
    std::string body_;
};

}  // namespace kit
