#pragma once
// A client configuration that points every host and service at the local site.
#include <string>

#include <nlohmann/json.hpp>

namespace devsite {

// From the client's default configuration: every "hosts" entry becomes
// "127.0.0.1:PORT"; a service "endpoint" becomes http://127.0.0.1:PORT/sink/SECTION;
// every other http(s) address keeps its path on http://127.0.0.1:PORT.
// Other keys stay as they are.
nlohmann::ordered_json siteConfig(nlohmann::ordered_json base, int port);

// Reads baseFile, writes the result to file (atomically). Throws on failure.
void writeSiteConfig(const std::string& baseFile, const std::string& file, int port);

std::string defaultBaseConfig();  // the source tree's resources/config.json

}  // namespace devsite
