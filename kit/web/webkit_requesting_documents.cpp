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

constexpr const char* frameHandler = "kelvaFrame";

// In every frame, before the frame's own scripts (WebKit's decision does not
// say which frame asked, so the frames say it):
//  - that the frame's document is there, with its origin, and when it goes;
//    frames hidden in shadow trees, which the top document cannot list, too;
//  - each tapped link, with the scheme as its document wrote it (WebKit hands
//    the decision a lower-cased one) and that document's address. It goes out
//    before the navigation's decision is asked for.
constexpr const char* frameScript = R"JS((function () {
  var channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.kelvaFrame;
  if (!channel) return;
  var id = Math.random().toString(36).slice(2) + performance.now().toString(36);
  function here() { channel.postMessage({ kind: 'here', id: id, origin: self.origin }); }
  here();
  window.addEventListener('pageshow', function (event) { if (event.persisted) here(); });
  window.addEventListener('pagehide', function () { channel.postMessage({ kind: 'gone', id: id }); });
  // A document without an address of its own (about:blank, about:srcdoc) is
  // named by its origin's root, unless that origin is opaque.
  function address() {
    return /^about:/i.test(document.URL) && self.origin !== 'null' ? self.origin + '/' : document.URL;
  }
  function tapped(event) {
    var path = event.composedPath();
    for (var i = 0; i < path.length; i++) {
      var node = path[i];
      if (node.nodeType !== 1 || (node.localName !== 'a' && node.localName !== 'area')) continue;
      var raw = node.hasAttribute('href') ? node.getAttribute('href')
                                          : node.getAttributeNS('http://www.w3.org/1999/xlink', 'href');
      if (raw === null) return;
      var url;
      try { url = new URL(raw, document.baseURI); } catch (e) { return; }
      var written = /^[\u0000-\u0020]*([A-Za-z][A-Za-z0-9+.\-]*):/.exec(raw.replace(/[\t\n\r]/g, ''));
      channel.postMessage({ kind: 'tap', url: url.href, scheme: written ? written[1] : url.protocol.slice(0, -1),
                            document: address() });
      return;
    }
  }
  window.addEventListener('click', tapped, true);
  window.addEventListener('auxclick', tapped, true);
})();)JS";

// Run in the top document for a request that no tapped link explains: its
// origin and address (origin, a space, address) when every frame it can reach
// shares its origin; "" when a frame of another origin is there, which might
// have asked. Frames that run no scripts of ours (sandboxed ones) show here as
// unreachable; those in shadow trees report themselves (frameScript).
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

std::string stringProperty(JSCValue* object, const char* name) {
    GObjectOwner<JSCValue> value(jsc_value_object_get_property(object, name));
    if (!value || !jsc_value_is_string(value.get())) return {};
    GCharOwner text(jsc_value_to_string(value.get()));
    return textOf(text);
}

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

    static void reported(WebKitUserContentManager*, JSCValue* value, gpointer data) {
        if (!value || !jsc_value_is_object(value)) return;
        static_cast<State*>(data)->take(value);
    }

    void take(JSCValue* report) {
        std::string kind = stringProperty(report, "kind");
        if (kind == "here") {
            constexpr size_t mostFrames = 256;  // a page making frames wildly cannot make this grow
            if (frameOrigins.size() >= mostFrames) tooManyFrames = true;
            else frameOrigins[stringProperty(report, "id")] = stringProperty(report, "origin");
        } else if (kind == "gone") {
            frameOrigins.erase(stringProperty(report, "id"));
        } else if (kind == "tap") {
            constexpr size_t kept = 16;  // a page tapping wildly cannot make this grow
            if (linkTaps.size() >= kept) linkTaps.erase(linkTaps.begin());
            linkTaps.push_back({stringProperty(report, "url"), stringProperty(report, "scheme"),
                                stringProperty(report, "document"), g_get_monotonic_time()});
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
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
    g_signal_connect(content, (std::string("script-message-received::") + frameHandler).c_str(),
                     G_CALLBACK(State::reported), state_.get());
    webkit_user_content_manager_register_script_message_handler(content, frameHandler, ownScriptWorld);
}

RequestingDocuments::~RequestingDocuments() {
    g_signal_handlers_disconnect_by_data(webkit_web_view_get_user_content_manager(state_->view), state_.get());
}

void RequestingDocuments::addScripts() {
    GOwned<WebKitUserScript, webkit_user_script_unref> script(webkit_user_script_new_for_world(
        frameScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, ownScriptWorld,
        nullptr, nullptr));
    webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(state_->view), script.get());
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
