#pragma once
// Running a script in a WebKit view and reading its value as text.
// (Internal to kit/web.)
#include <webkit/webkit.h>
#include <functional>
#include <optional>
#include <string>

namespace kit::webkit {

// Runs the script in the view's top document, in `world` (null: the page's
// own). `done` hears the value once, on the main thread, as text (undefined
// and null give ""); absent when the script threw, WebKit could not run it, or
// `cancellable` was cancelled. Failures other than a cancel are logged.
void evaluate(WebKitWebView* view, const std::string& script, const char* world, GCancellable* cancellable,
              std::function<void(const std::optional<std::string>&)> done);

}  // namespace kit::webkit
