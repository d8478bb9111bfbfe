// Which addresses count as the community site's own pages.
#include <gtest/gtest.h>

#include "kit/foundation/config.h"
#include "net/site_address.h"

namespace {

// One host is configured without a port, meaning the scheme's default, and the other with an
// explicit port, so both port rules are checked.
TEST(SiteAddress, OnlyTheConfiguredHostsAndPortsCount) {
    kit::Config::setForTesting("hosts.mobile", "m.kelva.com");
    kit::Config::setForTesting("hosts.www", "127.0.0.1:8123");
    struct Case {
        std::optional<std::string> address;
        bool site;
    };
    // E.g. the mobile host with http and port 80, written in capitals, matches, but with http and
    // port 443 it does not, since 443 is only https's default. User info, a look-alike host, a
    // host in the path and non-web schemes all fail.
    const Case cases[] = {
        {"http://m.kelva.com/libao/?from=1", true},
        {"HTTP://M.Kelva.COM:80/", true},
        {"https://m.kelva.com/", true},
        {"https://m.kelva.com:443/x", true},
        {"http://m.kelva.com:443/", false},
        {"http://m.kelva.com:8080/", false},
        {"http://127.0.0.1:8123/kf/", true},
        {"http://127.0.0.1/kf/", false},
        {"http://m.kelva.com/中文?q=中", true},
        {"http://user@m.kelva.com/", false},
        {"http://m.kelva.com@evil.example/", false},
        {"http://m.kelva.com.evil.example/", false},
        {"http://evil.example/m.kelva.com", false},
        {"http://m.kelva.com%2Fevil.example/", false},
        {"kelvacallback://m.kelva.com/", false},
        {"file:///m.kelva.com/", false},
        {"m.kelva.com/libao/", false},
        {"", false},
        {std::nullopt, false},
    };
    for (const auto& c : cases) {
        // Absent addresses get a readable label in the failure trace.
        SCOPED_TRACE(c.address.value_or("(absent)"));
        EXPECT_EQ(isSiteAddress(c.address), c.site);
    }
}

}  // namespace
