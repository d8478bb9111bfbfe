// libFuzzer target for the page bridge's parser and percent decoder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include "kit/foundation/text.h"
#include "kit/net/url.h"
#include "web/RVQCallbackURL.h"
#include "web/script_string.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);

    RVQCallbackURL request(text);
    if (request.methodName()) {
        check(!request.methodName()->empty());
        check(request.methodName()->find_first_of("/?#") == std::string::npos);
    }
    for (const auto& [key, value] : request.methodParams()) {
        check(key.find_first_of("&=") == std::string::npos);
        check(value.find_first_of("&=") == std::string::npos);
        check(request.getParamNamed(key) == value);
    }

    auto decoded = kit::percentUnescape(text);
    if (decoded) {
        check(kit::isValidUtf8(*decoded));
        check(decoded->size() <= text.size());
        // Escaping what was decoded and decoding it again gives the same text.
        check(kit::percentUnescape(kit::percentEscape(*decoded)) == decoded);
    }

    // Addresses go out escaped once, in printable ASCII, and read back the same.
    std::string escaped = kit::URL::escaped(text);
    check(kit::URL::escaped(escaped) == escaped);
    for (unsigned char c : escaped) check(c > 0x20 && c < 0x7F);
    if (auto url = kit::URL::parse(text)) {
        for (unsigned char c : url->string()) check(c > 0x20 && c < 0x7F);
        auto again = kit::URL::parse(url->string());
        check(again && again->string() == url->string() && again->host() == url->host());
        check(url->sameOrigin(*url) == url->host().has_value());
    }

    // The script string never carries a raw line break or a closing tag.
    std::string content = scriptStringContent(text);
    check(content.find_first_of("\n\r") == std::string::npos);
    check(content.find("</") == std::string::npos);
    return 0;
}
