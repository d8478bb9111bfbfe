// Addresses from outside: the OAuth answer in a redirect's fragment or query,
// the QQ and WeChat callback addresses handed to the client, and links joined
// to a page's address. The input is "address\nreference".
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include "fuzz/fuzz_check.h"
#include "kit/foundation/config.h"
#include "kit/foundation/text.h"
#include "kit/net/url.h"
#include "kit/services/qq_login.h"
#include "kit/services/wechat_client.h"

namespace {

// What the WeChat scheme hands the application.
struct Delegate : kit::WeChatDelegate {
    void onReq(const kit::WeChatRequest&) override {}
    void onResp(const kit::WeChatResponse&) override {}
};

// An address as it goes out: printable ASCII that reads back as itself.
void checkOutgoing(const kit::URL& url) {
    for (unsigned char c : url.string()) FUZZ_CHECK(c > 0x20 && c < 0x7F);
    auto again = kit::URL::parse(url.string());
    FUZZ_CHECK(again && again->string() == url.string() && again->host() == url.host());
}

// A reference that keeps the base's scheme and authority ("#f", "?q", "/p").
bool keepsOrigin(std::string_view reference) {
    if (reference.empty()) return true;
    if (reference[0] == '#' || reference[0] == '?') return true;
    return reference[0] == '/' && (reference.size() == 1 || (reference[1] != '/' && reference[1] != '\\'));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool configured = [] {
        kit::Config::setForTesting("qq.appId", "100");
        kit::Config::setForTesting("wechat.appId", "wxfuzz");
        return true;
    }();
    (void)configured;
    static auto delegate = std::make_shared<Delegate>();

    std::string input(reinterpret_cast<const char*>(data), size);
    auto newline = input.find('\n');
    std::string address = input.substr(0, newline);
    std::string reference = newline == std::string::npos ? "" : input.substr(newline + 1);

    auto url = kit::URL::parse(address);
    auto params = kit::qqAnswerParameters(address);
    if (!url) FUZZ_CHECK(params.empty());
    for (const auto& [key, value] : params) FUZZ_CHECK(key.find_first_of("&=") == std::string::npos);

    kit::QQLoginSession::canHandleOpenURL(address);
    bool wechat = kit::WeChatClient::handleOpenURL(address, delegate);
    FUZZ_CHECK(wechat == (url && url->schemeAsWritten() == "wxfuzz"));

    if (!url) return 0;
    checkOutgoing(*url);
    auto resolved = url->resolve(reference);
    if (!resolved) return 0;
    checkOutgoing(*resolved);
    if (keepsOrigin(reference)) FUZZ_CHECK(resolved->sameOrigin(*url) == url->host().has_value());
    if (auto absolute = kit::URL::parse(reference)) FUZZ_CHECK(resolved->scheme() == absolute->scheme());
    return 0;
}
