#include "kit/net/url.h"

#include <algorithm>
#include <glib.h>
#include "kit/foundation/glib_owner.h"

namespace kit {
namespace {

using UriOwner = GOwned<GUri, g_uri_unref>;

// Components stay percent-encoded as written; strict RFC 3986 syntax.
constexpr GUriFlags parseFlags = G_URI_FLAGS_ENCODED;

bool isHexDigit(char c) { return g_ascii_isxdigit(c); }

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return g_ascii_tolower(c); });
    return text;
}

// GLib decodes escapes in host names; what comes out must still be a host (an
// escaped "/" or "@" must not move the host's end). Brackets around an IPv6
// literal are gone here, and GLib has checked the literal, but not its zone
// ("%25" and an interface name, which GLib hands decoded, whatever it holds):
// a zone names an interface of this machine, and browsers refuse it too.
bool isUsableHost(std::string_view host) {
    if (host.find(':') != std::string_view::npos)
        return host.find('%') == std::string_view::npos && g_hostname_is_ip_address(std::string(host).c_str());
    for (unsigned char c : host) {
        if (c <= 0x20 || c == 0x7F || std::string_view("#%/:<>?@[\\]^|").find(c) != std::string_view::npos)
            return false;
    }
    return true;
}

std::optional<std::string> optionalText(const char* text) {
    if (!text) return std::nullopt;
    return std::string(text);
}

}  // namespace

std::string URL::escaped(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto byte = static_cast<unsigned char>(text[i]);
        bool startsEscape = byte == '%' && i + 2 < text.size() && isHexDigit(text[i + 1]) && isHexDigit(text[i + 2]);
        if (byte <= 0x20 || byte >= 0x7F || (byte == '%' && !startsEscape)) {
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 0x0F];
        } else {
            out += static_cast<char>(byte);
        }
    }
    return out;
}

std::optional<int> URL::defaultPort(std::string_view scheme) {
    std::string name = lower(std::string(scheme));
    if (name == "http" || name == "ws") return 80;
    if (name == "https" || name == "wss") return 443;
    if (name == "ftp") return 21;
    return std::nullopt;
}

std::optional<URL> URL::parse(std::string_view text) {
    std::string escapedText = escaped(text);
    UriOwner uri(g_uri_parse(escapedText.c_str(), parseFlags, nullptr));
    if (!uri) return std::nullopt;
    URL url;
    url.scheme_ = lower(g_uri_get_scheme(uri.get()));
    url.writtenScheme_ = escapedText.substr(0, url.scheme_.size());
    url.userInfo_ = optionalText(g_uri_get_userinfo(uri.get()));
    const char* host = g_uri_get_host(uri.get());
    if (host && !isUsableHost(host)) return std::nullopt;
    if (host && *host) url.host_ = host;
    if (int port = g_uri_get_port(uri.get()); port >= 0) url.port_ = port;
    url.path_ = g_uri_get_path(uri.get());
    url.query_ = optionalText(g_uri_get_query(uri.get()));
    url.fragment_ = optionalText(g_uri_get_fragment(uri.get()));
    // A host GLib rewrote (a non-ASCII name in its ASCII form) goes out rewritten.
    if (url.host_ && lower(escapedText).find(lower(*url.host_)) == std::string::npos) {
        GCharOwner whole(g_uri_to_string(uri.get()));
        escapedText = textOf(whole);
    }
    url.text_ = std::move(escapedText);
    return url;
}

std::optional<int> URL::effectivePort() const {
    if (port_) return port_;
    return defaultPort(scheme_);
}

bool URL::isWeb() const { return host_ && (scheme_ == "http" || scheme_ == "https"); }

std::optional<std::string> URL::schemeHostPort() const {
    if (!host_) return std::nullopt;
    std::string out = scheme_ + "://";
    out += host_->find(':') != std::string::npos ? "[" + *host_ + "]" : *host_;
    if (port_) out += ":" + std::to_string(*port_);
    return out;
}

std::string URL::forLog() const {
    auto origin = schemeHostPort();
    return (origin ? *origin : scheme_ + ":") + path_;
}

std::string URL::forLog(std::string_view text) {
    auto url = parse(text);
    return url ? url->forLog() : "an unreadable address";
}

bool URL::sameOrigin(const URL& other) const {
    if (!host_ || !other.host_) return false;
    return scheme_ == other.scheme_ && lower(*host_) == lower(*other.host_) && effectivePort() == other.effectivePort();
}

std::optional<URL> URL::resolve(std::string_view reference) const {
    std::string escapedReference = escaped(reference);
    UriOwner base(g_uri_parse(text_.c_str(), parseFlags, nullptr));
    if (!base) return std::nullopt;
    UriOwner joined(g_uri_parse_relative(base.get(), escapedReference.c_str(), parseFlags, nullptr));
    if (!joined) return std::nullopt;
    // Without an authority a path cannot start with "//" (it would read as one):
    // RFC 3986 writes it "/.//" instead, where GLib would refuse to join it.
    const char* path = g_uri_get_path(joined.get());
    if (!g_uri_get_host(joined.get()) && g_str_has_prefix(path, "//")) {
        std::string dotted = std::string("/.") + path;
        joined.reset(g_uri_build(parseFlags, g_uri_get_scheme(joined.get()), g_uri_get_userinfo(joined.get()), nullptr,
                                 -1, dotted.c_str(), g_uri_get_query(joined.get()), g_uri_get_fragment(joined.get())));
    }
    GCharOwner text(g_uri_to_string(joined.get()));
    if (!text) return std::nullopt;
    return parse(text.get());
}

}  // namespace kit
