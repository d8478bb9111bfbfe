// libFuzzer target for the page bridge's parser and percent decoder.
#include <cstddef>
#include <cstdint>
#include <string>
#include "fuzz/fuzz_check.h"
#include "kit/foundation/text.h"
#include "kit/net/url.h"
#include "web/RVQCallbackURL.h"
#include "web/script_string.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);

    RVQCallbackURL request(text);
    if (request.methodName()) {
        FUZZ_CHECK(!request.methodName()->empty());
        FUZZ_CHECK(request.methodName()->find_first_of("/?#") == std::string::npos);
    }
    for (const auto& [key, value] : request.methodParams()) {
        FUZZ_CHECK(key.find_first_of("&=") == std::string::npos);
        FUZZ_CHECK(value.find_first_of("&=") == std::string::npos);
        FUZZ_CHECK(request.getParamNamed(key) == value);
    }

    auto decoded = kit::percentUnescape(text);
    if (decoded) {
        FUZZ_CHECK(kit::isValidUtf8(*decoded));
        FUZZ_CHECK(decoded->size() <= text.size());
        // Escaping what was decoded and decoding it again gives the same text.
        FUZZ_CHECK(kit::percentUnescape(kit::percentEscape(*decoded)) == decoded);
    }

    // Addresses go out escaped once, in printable ASCII, and read back the same.
    std::string escaped = kit::URL::escaped(text);
    FUZZ_CHECK(kit::URL::escaped(escaped) == escaped);
    for (unsigned char c : escaped) FUZZ_CHECK(c > 0x20 && c < 0x7F);
    if (auto url = kit::URL::parse(text)) {
        for (unsigned char c : url->string()) FUZZ_CHECK(c > 0x20 && c < 0x7F);
        auto again = kit::URL::parse(url->string());
        FUZZ_CHECK(again && again->string() == url->string() && again->host() == url->host());
        FUZZ_CHECK(url->sameOrigin(*url) == url->host().has_value());
    }

    // The script string never carries a raw line break or a closing tag.
    std::string content = scriptStringContent(text);
    FUZZ_CHECK(content.find_first_of("\n\r") == std::string::npos);
    FUZZ_CHECK(content.find("</") == std::string::npos);
    return 0;
}
