// The update description from the network: the XML reader and the update
// check's reading of it, down to the prompt it would show.
#include <cstddef>
#include <cstdint>
#include <string>
#include "app/update_check.h"
#include "fuzz/fuzz_check.h"
#include "kit/foundation/text.h"
#include "kit/services/xml_reader.h"

namespace {

// Walks the children the update check asks for; every answer is defined.
void walk(const kit::XMLElement& element, int depth) {
    FUZZ_CHECK(!element.name().empty());
    if (depth == 0) return;
    for (const char* name : {"update", "version", "url", "title", "text", "button1", "button2"}) {
        auto child = element.child(name);
        if (!child) {
            FUZZ_CHECK(child.name().empty() && child.text().empty() && child.attribute("value").empty());
            continue;
        }
        FUZZ_CHECK(child.name() == name);
        walk(child, depth - 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string body(reinterpret_cast<const char*>(data), size);

    if (auto document = kit::XMLDocument::parse(body)) {
        FUZZ_CHECK(document->root());
        walk(document->root(), 2);
    }

    // Whatever the body holds, every text the prompt may show is valid UTF-8.
    UpdateDescription d = UpdateCheck::readDescription(body);
    for (const auto* item : {&d.version, &d.minversion, &d.url, &d.title, &d.text, &d.button1, &d.button2})
        FUZZ_CHECK(kit::isValidUtf8(*item));

    // The message is the text's pieces between "&amp;", one line each.
    std::string message = UpdateCheck::messageFromText(d.text);
    FUZZ_CHECK(message.ends_with('\n'));
    FUZZ_CHECK(message.find("&amp;") == std::string::npos);
    FUZZ_CHECK(kit::isValidUtf8(message));

    if (auto prompt = UpdateCheck::evaluate(d, "1.0")) {
        FUZZ_CHECK(prompt->url == d.url && prompt->title == d.title);
        // A forced update (current version not above the minimum) offers no "later" button.
        if (UpdateCheck::isNewer(d.version, "1.0")) FUZZ_CHECK(prompt->button2.has_value() == ("1.0" > d.minversion));
    }
    return 0;
}
