/*
 * Runs a script in a WebKit view and hands its value to a callback as text. evaluate moves the
 * callback to the heap as WebKit's user data, and the completion handler takes it back to call it
 * once; evaluationResult turns the finished call into text or absence.
 */
#include "kit/web/webkit_script.h"

#include <memory>
#include "kit/foundation/glib_owner.h"
#include "kit/foundation/log.h"

namespace kit::webkit {
namespace {

std::optional<std::string> evaluationResult(GObject* object, GAsyncResult* asyncResult) {
    GError* rawError = nullptr;
    GObjectOwner<JSCValue> value(
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(object), asyncResult, &rawError));
    GErrorOwner error(rawError);
    if (!value) {
        // A cancel is not logged; any other failure is, including one WebKit reports without an
        // error.
        if (!error || !g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED))
            log("web: script failed: %@", error ? error->message : "unknown error");
        return std::nullopt;
    }
    if (jsc_value_is_undefined(value.get()) || jsc_value_is_null(value.get())) return std::string();
    GCharOwner text(jsc_value_to_string(value.get()));
    return textOf(text);
}

}  // namespace

void evaluate(WebKitWebView* view, const std::string& script, const char* world, GCancellable* cancellable,
              std::function<void(const std::optional<std::string>&)> done) {
    using Done = std::function<void(const std::optional<std::string>&)>;
    webkit_web_view_evaluate_javascript(
        view, script.data(), static_cast<gssize>(script.size()), world, nullptr, cancellable,
        [](GObject* object, GAsyncResult* result, gpointer data) {
            // Owning the box here frees the callback once, on every path.
            std::unique_ptr<Done> done(static_cast<Done*>(data));
            auto value = evaluationResult(object, result);
            // An empty std::function is skipped, since calling it would throw
            // std::bad_function_call.
            if (*done) (*done)(value);
        },
        new Done(std::move(done)));
}

}  // namespace kit::webkit
