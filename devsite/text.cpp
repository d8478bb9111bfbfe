/*
 * Stateless text helpers for the local site: percent escaping and decoding, HTML escaping, base64
 * in both directions, replacing substrings, reading one parameter of a raw query and reading a
 * leading integer.
 */
#include "devsite/text.h"

#include <cctype>

namespace devsite {
namespace {

// Upper-case digits, so a byte 0xE5 escapes as "%E5".
constexpr char kHex[] = "0123456789ABCDEF";
constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Returns -1 for anything but a hex digit, which percentDecode uses to leave malformed escapes as
// they stand.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string percentEscape(std::string_view text) {
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // The high nibble, then the low one: a space (0x20) becomes "%20".
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string percentDecode(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // i + 2 < size makes sure both digits are there, so "%4" at the end stays as it is; "%E5"
        // gives 14*16+5 = 229.
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            // Skips the two digits; the loop's ++i then moves past the '%' sequence.
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string htmlEscape(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// Takes three bytes at a time into 24 bits and writes four 6-bit digits; one leftover byte "A"
// (0x41) gives n=0x410000, digits 16 and 16, so "QQ==".
std::string base64(std::string_view bytes) {
    std::string out;
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        unsigned n = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8 | (unsigned char)bytes[i + 2];
        out += {kBase64[n >> 18], kBase64[(n >> 12) & 63], kBase64[(n >> 6) & 63], kBase64[n & 63]};
    }
    // One byte left gives two digits and "=="; two bytes left give three digits and "=".
    if (i + 1 == bytes.size()) {
        unsigned n = (unsigned char)bytes[i] << 16;
        out += {kBase64[n >> 18], kBase64[(n >> 12) & 63], '=', '='};
    } else if (i + 2 == bytes.size()) {
        unsigned n = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8;
        out += {kBase64[n >> 18], kBase64[(n >> 12) & 63], kBase64[(n >> 6) & 63], '='};
    }
    return out;
}

std::string base64Decode(std::string_view text) {
    std::string out;
    unsigned n = 0;
    int bits = 0;
    for (char c : text) {
        const char* p = std::char_traits<char>::find(kBase64, 64, c);
        // Any character outside the alphabet is skipped, so the decoder accepts missing padding
        // too.
        if (!p) continue;  // padding and line breaks
        // Only the lowest bits are ever read; the bits shifted out at the top are dropped by
        // unsigned arithmetic.
        n = n << 6 | unsigned(p - kBase64);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            // Writes a byte each time 8 bits are ready; fewer than 8 bits left at the end are
            // dropped.
            out += static_cast<char>((n >> bits) & 0xFF);
        }
    }
    return out;
}

std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
    // The next search starts after the inserted text, so replaceAll("aa", "a", "ab") gives "abab"
    // and never rescans its own output.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Pairs are read left to right and the first one with that name wins; "a=1&b=%41" gives "A" for
// "b".
std::string queryValue(std::string_view query, std::string_view name) {
    while (!query.empty()) {
        size_t amp = query.find('&');
        std::string_view pair = query.substr(0, amp);
        size_t eq = pair.find('=');
        if (pair.substr(0, eq) == name)
            return eq == std::string_view::npos ? std::string() : percentDecode(pair.substr(eq + 1));
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return {};
}

// std::stoi skips leading spaces and stops at the first non-digit, so "12abc" gives 12; no digits
// or a value out of int range throws, and then the fallback is returned.
int integerOr(const std::string& text, int fallback) {
    try {
        return std::stoi(text);
    } catch (...) {
        return fallback;
    }
}

}  // namespace devsite
