// WebKit's load errors as the codes web view delegates know. No display needed.
#include <gtest/gtest.h>
#include <libsoup/soup.h>
#include <webkit/webkit.h>

#include "kit/ui/web_engine.h"
#include "kit/web/webkit_error_codes.h"

namespace kit {
namespace {

// Each case builds a GError from a domain and code and checks webErrorCode's result; a failing
// case is labelled by its domain name and numeric code.
TEST(WebKitErrorCodesTest, EngineErrorsMapOntoURLCodes) {
    struct Case {
        GQuark domain;
        int code;
        int expected;
    };
    // No case here reaches transportFailure, whose answer depends on the network monitor, so these
    // results hold whether or not the machine is online.
    const Case cases[] = {
        {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED, URLErrorCode::Cancelled},
        {WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE, URLErrorCode::Cancelled},
        {G_IO_ERROR, G_IO_ERROR_CANCELLED, URLErrorCode::Cancelled},
        {G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, URLErrorCode::CannotConnectToHost},
        {G_IO_ERROR, G_IO_ERROR_NETWORK_UNREACHABLE, URLErrorCode::NotConnectedToInternet},
        {G_IO_ERROR, G_IO_ERROR_TIMED_OUT, URLErrorCode::TimedOut},
        {G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, URLErrorCode::CannotFindHost},
        {SOUP_SESSION_ERROR, SOUP_SESSION_ERROR_REDIRECT_NO_LOCATION, URLErrorCode::RedirectToNonExistentLocation},
        {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL, WebErrorCode::UnsupportedURL},
        {WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_MIME_TYPE, WebErrorCode::CannotShowMIMEType},
    };
    for (const auto& c : cases) {
        // The message text plays no part in the mapping; only the domain and code are read.
        GError* error = g_error_new_literal(c.domain, c.code, "x");
        EXPECT_EQ(webErrorCode(error), c.expected) << g_quark_to_string(c.domain) << " " << c.code;
        g_error_free(error);
    }
    // A null error yields Unknown rather than being dereferenced.
    EXPECT_EQ(webErrorCode(nullptr), URLErrorCode::Unknown);
}

}  // namespace
}  // namespace kit
