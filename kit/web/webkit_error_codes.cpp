/*
 * Turns the GError of a failed WebKitGTK load into an integer code from URLErrorCode or
 * WebErrorCode. webErrorCode picks a helper by the error's domain: WebKit network or policy
 * errors, GIO errors, or libsoup session errors. For media, resolver and TLS errors it answers
 * directly, whatever the code, and each helper switches on the code. Network and I/O codes with no
 * specific meaning fall through to transportFailure, which asks GIO's network monitor, so their
 * result depends on the machine's connectivity at the moment of the call. A null error or an
 * unrecognized domain gives Unknown.
 */
#include "kit/web/webkit_error_codes.h"

#include <gio/gio.h>
#include <libsoup/soup.h>
#include <webkit/webkit.h>
#include "kit/ui/web_engine.h"

namespace kit {
namespace {

// A transport failure says nothing of why; with no network at all it is
// "no connection", otherwise the host could not be reached.
int transportFailure() {
    GNetworkMonitor* monitor = g_network_monitor_get_default();
    // Without a monitor the network counts as available, so the answer is CannotConnectToHost.
    if (monitor && !g_network_monitor_get_network_available(monitor)) return URLErrorCode::NotConnectedToInternet;
    return URLErrorCode::CannotConnectToHost;
}

int networkError(int code) {
    switch (code) {
    case WEBKIT_NETWORK_ERROR_CANCELLED: return URLErrorCode::Cancelled;
    case WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL: return WebErrorCode::UnsupportedURL;
    case WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST: return WebErrorCode::FileDoesNotExist;
    // TRANSPORT and FAILED share the default with every unlisted network code.
    case WEBKIT_NETWORK_ERROR_TRANSPORT:
    case WEBKIT_NETWORK_ERROR_FAILED:
    default: return transportFailure();
    }
}

int policyError(int code) {
    switch (code) {
    // The load was refused or replaced by a decision of ours; a cancellation, not a failure.
    case WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE: return URLErrorCode::Cancelled;
    case WEBKIT_POLICY_ERROR_CANNOT_SHOW_MIME_TYPE: return WebErrorCode::CannotShowMIMEType;
    case WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI: return WebErrorCode::CannotShowURL;
    // A refused restricted port is reported the same way as a host that could not be reached.
    case WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT: return URLErrorCode::CannotConnectToHost;
    default: return URLErrorCode::Unknown;
    }
}

int ioError(int code) {
    switch (code) {
    case G_IO_ERROR_CANCELLED: return URLErrorCode::Cancelled;
    case G_IO_ERROR_TIMED_OUT: return URLErrorCode::TimedOut;
    case G_IO_ERROR_HOST_NOT_FOUND: return URLErrorCode::CannotFindHost;
    case G_IO_ERROR_NETWORK_UNREACHABLE: return URLErrorCode::NotConnectedToInternet;
    case G_IO_ERROR_CONNECTION_REFUSED:
    case G_IO_ERROR_HOST_UNREACHABLE: return URLErrorCode::CannotConnectToHost;
    default: return transportFailure();
    }
}

int soupSessionError(int code) {
    switch (code) {
    // A redirect that names no location, or one that cannot be parsed.
    case SOUP_SESSION_ERROR_REDIRECT_NO_LOCATION:
    case SOUP_SESSION_ERROR_REDIRECT_BAD_URI: return URLErrorCode::RedirectToNonExistentLocation;
    case SOUP_SESSION_ERROR_TOO_MANY_REDIRECTS: return WebErrorCode::TooManyRedirects;
    default: return URLErrorCode::Unknown;
    }
}

}  // namespace

int webErrorCode(const GError* error) {
    if (!error) return URLErrorCode::Unknown;
    if (error->domain == WEBKIT_NETWORK_ERROR) return networkError(error->code);
    if (error->domain == WEBKIT_POLICY_ERROR) return policyError(error->code);
    // Any media-domain error gives this code, whatever its own code.
    if (error->domain == WEBKIT_MEDIA_ERROR) return WebErrorCode::PluginWillHandleLoad;
    if (error->domain == G_IO_ERROR) return ioError(error->code);
    // Every resolver code, not only NOT_FOUND, becomes CannotFindHost.
    if (error->domain == G_RESOLVER_ERROR) return URLErrorCode::CannotFindHost;
    if (error->domain == SOUP_SESSION_ERROR) return soupSessionError(error->code);
    if (error->domain == G_TLS_ERROR) return WebErrorCode::SecureConnectionFailed;
    return URLErrorCode::Unknown;
}

}  // namespace kit
