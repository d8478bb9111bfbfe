/*
 * Rewrites a JSON client configuration so that its hosts and web addresses point at the local
 * site, and saves it for the client to read. siteConfig first replaces every value under the
 * top-level "hosts" object, then moveAddresses walks the nested objects and rewrites http and
 * https strings. writeSiteConfig parses the base file, runs siteConfig and swaps the result into
 * place.
 */
#include "devsite/config.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace devsite {
namespace {

// section is the first-level key above the value and is kept at deeper levels, so an "endpoint"
// inside {"upload": {"svc": {...}}} becomes ORIGIN/sink/upload; arrays are not entered.
void moveAddresses(nlohmann::ordered_json& node, const std::string& section, const std::string& origin) {
    for (auto it = node.begin(); it != node.end(); ++it) {
        auto& value = it.value();
        if (value.is_object()) {
            moveAddresses(value, section.empty() ? it.key() : section, origin);
            continue;
        }
        if (!value.is_string()) continue;
        std::string text = value;
        size_t scheme = text.find("://");
        if (text.rfind("http://", 0) != 0 && text.rfind("https://", 0) != 0) continue;
        if (it.key() == "endpoint") {
            value = origin + "/sink/" + section;
        } else {
            size_t path = text.find('/', scheme + 3);
            value = origin + (path == std::string::npos ? "" : text.substr(path));
        }
    }
}

}  // namespace

nlohmann::ordered_json siteConfig(nlohmann::ordered_json base, int port) {
    const std::string host = "127.0.0.1:" + std::to_string(port);
    if (base.contains("hosts") && base["hosts"].is_object())
        for (auto& [key, value] : base["hosts"].items()) value = host;
    moveAddresses(base, "", "http://" + host);
    return base;
}

void writeSiteConfig(const std::string& baseFile, const std::string& file, int port) {
    std::ifstream in(baseFile);
    if (!in) throw std::runtime_error("cannot read the base configuration " + baseFile);
    // With exceptions off, malformed JSON parses to a discarded value, which the object check
    // below rejects as well.
    auto base = nlohmann::ordered_json::parse(in, nullptr, false);
    if (!base.is_object()) throw std::runtime_error("the base configuration " + baseFile + " is not a JSON object");

    const std::string temporary = file + ".tmp";
    {
        // The block closes the stream before the rename, and the rename replaces the target in one
        // step, so a reader finds either the old file or the whole new one.
        std::ofstream out(temporary, std::ios::trunc);
        out << siteConfig(std::move(base), port).dump(2) << '\n';
        if (!out.flush()) throw std::runtime_error("cannot write " + temporary);
    }
    if (std::rename(temporary.c_str(), file.c_str()) != 0) throw std::runtime_error("cannot write " + file);
}

std::string defaultBaseConfig() { return KELVA_DEVSITE_BASE_CONFIG; }

}  // namespace devsite
