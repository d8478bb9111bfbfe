#pragma once
// One parsed address. Every place that needs the scheme, host or origin of an
// address, joins a relative reference to one, or hands one to the web engine or
// the network, goes through URL; nothing else takes addresses apart by hand.
//
// Text goes out as browsers send it: characters outside printable ASCII
// (non-ASCII text as its UTF-8 bytes, spaces, control characters) become %XX
// escapes, once; escapes already present stay exactly as written; a "%" that
// starts no escape becomes "%25". A non-ASCII host name becomes its ASCII (IDN) form.
#include <optional>
#include <string>
#include <string_view>

namespace kit {

class URL {
public:
    // An absolute address ("scheme:..."); absent when the text is not one
    // (no scheme, a bad port, an unparsable authority).
    static std::optional<URL> parse(std::string_view text);

    // The text with non-ASCII bytes, spaces and control characters percent-escaped
    // (see above). The one place such escaping happens; applying it twice changes nothing.
    static std::string escaped(std::string_view text);

    // The port a scheme uses when an address names none: http/ws 80,
    // https/wss 443, ftp 21; absent for other schemes.
    static std::optional<int> defaultPort(std::string_view scheme);

    // The address as it goes out (escaped).
    const std::string& string() const { return text_; }

    // Lower case.
    const std::string& scheme() const { return scheme_; }
    // As written, for the few schemes compared with their letter case (an
    // application's own address schemes).
    const std::string& schemeAsWritten() const { return writtenScheme_; }
    // "user[:password]" before "@" in the authority, absent when there is none.
    const std::optional<std::string>& userInfo() const { return userInfo_; }
    // As written (an IPv6 literal without its brackets); absent when the address
    // has no authority or its host is empty.
    const std::optional<std::string>& host() const { return host_; }
    // The port as written, absent when none is written.
    std::optional<int> port() const { return port_; }
    // The port written, else the scheme's default; absent when neither exists.
    std::optional<int> effectivePort() const;
    const std::string& path() const { return path_; }
    // After "?" / "#", absent when the mark is missing ("" when it ends the text).
    const std::optional<std::string>& query() const { return query_; }
    const std::optional<std::string>& fragment() const { return fragment_; }

    // http or https with a host.
    bool isWeb() const;

    // "scheme://host[:port]" with the port as written and no user info; IPv6
    // literals in brackets. Absent when there is no host.
    std::optional<std::string> schemeHostPort() const;

    // For logs: "scheme://host[:port]/path" (or "scheme:path" without a host),
    // leaving out the user info, query and fragment, which may carry passwords
    // and access tokens.
    std::string forLog() const;
    // The same for an address given as text; text that is no address is not repeated.
    static std::string forLog(std::string_view text);

    // Same scheme, host (without letter case) and effective port; addresses
    // without a host have no origin and match nothing.
    bool sameOrigin(const URL& other) const;

    // The reference joined to this address as a page's link would be
    // ("../a", "?q", "//host/x", "#f" or an absolute address).
    std::optional<URL> resolve(std::string_view reference) const;

    bool operator==(const URL& other) const { return text_ == other.text_; }

private:
    URL() = default;

    std::string text_;
    std::string scheme_;
    std::string writtenScheme_;
    std::optional<std::string> userInfo_;
    std::optional<std::string> host_;
    std::optional<int> port_;
    std::string path_;
    std::optional<std::string> query_;
    std::optional<std::string> fragment_;
};

}  // namespace kit
