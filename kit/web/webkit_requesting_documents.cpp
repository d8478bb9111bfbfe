#include "kit/web/webkit_requesting_documents.h"

#include <map>
#include <vector>
#include "kit/foundation/glib_owner.h"
#include "kit/foundation/log.h"
#include "kit/foundation/text.h"
#include "kit/net/url.h"
#include "kit/web/webkit_script.h"

namespace kit::webkit {
namespace {

// Run in the top document for a request that no tapped link explains: its
// origin and address (origin, a space, address) when every frame it can reach
// shares its origin; "" when a frame of another origin is there, which might
// have asked. Frames that run no scripts of ours (sandboxed ones) show here as
// unreachable; those in shadow trees report themselves (the extension's frame reports).
constexpr const char* originScript = R"JS((function () {
  function oneOrigin(w) {
    for (var i = 0; i < w.frames.length; i++) {
      try { if (w.frames[i].origin !== self.origin || !oneOrigin(w.frames[i])) return false; }
      catch (e) { return false; }
    }
    return true;
  }
  return oneOrigin(window) ? self.origin + ' ' + document.URL : '';
})())JS";

// How long a tapped link explains a navigation, and how long the page may take
// to answer the origin script before the request counts as from nobody known.
constexpr gint64 linkTapMicroseconds = 2 * G_USEC_PER_SEC;
constexpr guint originAnswerMilliseconds = 2000;

}  // namespace

struct RequestingDocuments::State {
    WebKitWebView* view;
    // The frames' documents of the page shown, by the id each gave itself, with
    // their origins; a page with too many counts as having one of another origin.
    std::map<std::string, std::string> frameOrigins;
    bool tooManyFrames = false;
    // Links tapped lately in the page's frames, oldest first.
    struct LinkTap {
        std::string url, scheme, document;
        gint64 time;
    };
    std::vector<LinkTap> linkTaps;

    void take(const std::string& kind, const std::vector<std::string>& fields) {
        auto field = [&](size_t i) { return i < fields.size() ? fields[i] : std::string(); };
        if (kind == "here") {
            constexpr size_t mostFrames = 256;  // a page making frames wildly cannot make this grow
            if (frameOrigins.size() >= mostFrames) tooManyFrames = true;
            else frameOrigins[field(0)] = field(1);
        } else if (kind == "gone") {
            frameOrigins.erase(field(0));
        } else if (kind == "tap") {
            constexpr size_t kept = 16;  // a page tapping wildly cannot make this grow
            if (linkTaps.size() >= kept) linkTaps.erase(linkTaps.begin());
            linkTaps.push_back({field(0), field(1), field(2), g_get_monotonic_time()});
        }
    }

    // The document of the link tapped for this navigation, with the address's
    // scheme set back as that document wrote it. Older taps go.
    std::optional<std::string> tappedLinkDocument(std::string& url, NavigationType type) {
        gint64 now = g_get_monotonic_time();
        std::erase_if(linkTaps, [&](const LinkTap& tap) { return now - tap.time > linkTapMicroseconds; });
        if (type != NavigationType::LinkClicked) return std::nullopt;
        for (auto tap = linkTaps.rbegin(); tap != linkTaps.rend(); ++tap) {
            if (tap->url != url) continue;
            url = withWrittenScheme(url, tap->scheme);
            std::string document = tap->document;
            linkTaps.erase(linkTaps.begin(), tap.base());
            return document;
        }
        return std::nullopt;
    }

    // The top document's address from the origin script's answer, when no frame
    // of the page, reported or reachable, is of another origin.
    std::optional<std::string> topDocumentIfAlone(const std::string& answer) const {
        auto space = answer.find(' ');
        if (space == std::string::npos || tooManyFrames) return std::nullopt;
        std::string origin = answer.substr(0, space);
        for (const auto& [id, frameOrigin] : frameOrigins)
            if (frameOrigin != origin) return std::nullopt;
        return answer.substr(space + 1);
    }
};

std::string withWrittenScheme(const std::string& address, const std::string& written) {
    if (address.size() <= written.size() || address[written.size()] != ':' ||
        asciiLower(address.substr(0, written.size())) != asciiLower(written))
        return address;
    return written + address.substr(written.size());
}

RequestingDocuments::RequestingDocuments(WebKitWebView* view) : state_(std::make_shared<State>()) {
    state_->view = view;
}

RequestingDocuments::~RequestingDocuments() = default;

void RequestingDocuments::reported(const std::string& kind, const std::vector<std::string>& fields) {
    state_->take(kind, fields);
}

void RequestingDocuments::pageCommitted() {
    state_->frameOrigins.clear();
    state_->tooManyFrames = false;
}

// The origin script's answer comes after every report the page sent before it,
// so the tapped links are looked at only then.
void RequestingDocuments::find(const std::string& url, NavigationType type, std::function<void(Answer)> done) {
    struct Pending {
        std::shared_ptr<State> state;
        std::string url;
        NavigationType type;
        std::function<void(Answer)> done;
        GObjectOwner<GCancellable> cancellable{g_cancellable_new()};
        guint timeout = 0;
    };
    auto pending = std::make_shared<Pending>(Pending{state_, url, type, std::move(done)});
    // A page that does not answer (busy, or waiting for this very decision)
    // leaves the request to nobody known.
    pending->timeout = g_timeout_add(
        originAnswerMilliseconds,
        [](gpointer p) {
            auto* pending = static_cast<Pending*>(p);
            pending->timeout = 0;
            g_cancellable_cancel(pending->cancellable.get());
            return G_SOURCE_REMOVE;
        },
        pending.get());
    evaluate(state_->view, originScript, ownScriptWorld, pending->cancellable.get(),
             [pending](const std::optional<std::string>& answer) {
                 if (pending->timeout) g_source_remove(pending->timeout);
                 Answer found{std::nullopt, pending->url};
                 found.document = pending->state->tappedLinkDocument(found.url, pending->type);
                 if (!found.document) found.document = pending->state->topDocumentIfAlone(answer.value_or(""));
                 if (!found.document) {
                     auto target = URL::parse(found.url);
                     log("web: the document asking for %@ could not be told",
                         target ? target->schemeHostPort() : std::nullopt);
                 }
                 pending->done(std::move(found));
             });
}

}  // namespace kit::webkit
