// Answer headers and the URL cache's rules. Each input line is a header field
// of the answer ("Name: value"), of the request ("> Name: value"), the answer's
// status ("HTTP 304") or the request's method ("METHOD POST").
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include "fuzz/fuzz_check.h"
#include "kit/foundation/text.h"
#include "kit/net/url_cache_rules.h"
#include "kit/net/url_cache.h"

namespace {

void addField(kit::HeaderFields& fields, const std::string& line) {
    auto colon = line.find(':');
    if (colon == std::string::npos) return;
    auto value = line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(' '));
    fields.emplace_back(line.substr(0, colon), value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kit::URLRequest request;
    request.url = "http://site.test/page";
    kit::URLResult result;
    result.response = kit::URLResponse{request.url, 200, {}};
    result.data = "body";
    std::istringstream input(std::string(reinterpret_cast<const char*>(data), size));
    for (std::string line; std::getline(input, line);) {
        if (line.starts_with("> ")) addField(request.headers, line.substr(2));
        else if (line.starts_with("HTTP ")) result.response->statusCode = kit::leadingInteger(line.substr(5));
        else if (line.starts_with("METHOD ")) request.method = line.substr(7);
        else addField(result.response->headers, line);
    }

    using namespace std::chrono_literals;
    auto lifetime = kit::net::freshnessLifetime(request, *result.response);
    if (lifetime) {
        FUZZ_CHECK(*lifetime > 0s);
        FUZZ_CHECK(request.method == "GET" && result.response->statusCode == 200);
        FUZZ_CHECK(!result.response->valueForHeader("Vary"));
    }

    // A kept answer is answered while fresh, and never once its lifetime is over.
    auto& cache = kit::URLCache::shared();
    cache.removeAllCachedResponses();
    auto now = kit::net::Clock::now();
    kit::net::storeResult(request, result, now);
    bool kept = cache.entryCount() == 1;
    FUZZ_CHECK(kept == lifetime.has_value());
    bool answers = kit::net::mayAnswerFromCache(request);
    auto fresh = kit::net::cachedResult(request, now);
    FUZZ_CHECK(fresh.has_value() == (kept && answers));
    if (fresh) FUZZ_CHECK(fresh->data == result.data && fresh->response->headers == result.response->headers);
    if (kept && answers) {
        // An Expires without a Date counts from the wall clock, which may have
        // moved on by a second since the lifetime above was worked out.
        auto end = now + *lifetime;
        FUZZ_CHECK(end > now);
        if (*lifetime > 2s) FUZZ_CHECK(kit::net::cachedResult(request, end - 2s).has_value());
        FUZZ_CHECK(!kit::net::cachedResult(request, end));
    }
    cache.removeAllCachedResponses();
    return 0;
}
