#pragma once
// Which document of a page asked for a navigation. WebKit's decision names no
// frame and hands over the scheme lower-cased, so the page's frames say it
// through our web process extension (extension/), from a script world of its
// own that the page's scripts can neither see nor speak in: each frame reports
// its document and origin while it is there, and each tapped link before the
// navigation's decision is asked for. (Internal to kit/web.)
#include <webkit/webkit.h>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "kit/ui/web_engine.h"

namespace kit::webkit {

// The script world of the engine's own scripts in the pages.
inline constexpr const char* ownScriptWorld = "kelva";

// `address` with its scheme as `written`, when the two differ only in letter case.
std::string withWrittenScheme(const std::string& address, const std::string& written);

class RequestingDocuments {
public:
    explicit RequestingDocuments(WebKitWebView* view);
    ~RequestingDocuments();
    RequestingDocuments(const RequestingDocuments&) = delete;
    RequestingDocuments& operator=(const RequestingDocuments&) = delete;

    // A report of the page's frames ("here", "gone", "tap"), as the view heard it.
    void reported(const std::string& kind, const std::vector<std::string>& fields);
    // The view committed a new page: the old page's frames are gone.
    void pageCommitted();

    struct Answer {
        std::optional<std::string> document;  // absent: nobody can tell
        std::string url;                      // the address, its scheme as that document wrote it
    };
    // Finds the document that asked for a navigation to `url` of type `type`.
    // A tapped link names its own document, a frame's too. Anything else (a
    // script, a form) counts as the top document's only when no frame of
    // another origin is in the page, and as nobody's otherwise, or when the page
    // does not answer in time. `done` hears the answer once, on the main thread,
    // even when this object has gone meanwhile.
    void find(const std::string& url, NavigationType type, std::function<void(Answer)> done);

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace kit::webkit
