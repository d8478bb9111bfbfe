#pragma once
// The shared cache of the client's own requests (kit/net/url_loader.h).
#include <cstddef>

namespace kit {

class URLCache {
public:
    static URLCache& shared();
    void removeAllCachedResponses();
    std::size_t entryCount() const;
};

}  // namespace kit
