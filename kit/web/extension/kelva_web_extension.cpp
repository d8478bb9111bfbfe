// Loaded into every WebKit web process:
//  - puts the client's agent into the User-Agent header of each request exactly
//    as given (WebKit's own setting takes only agents of the HTTP grammar, and
//    the client's is not one);
//  - gives each document of a page our report scripts, in a script world of
//    ours, and carries their reports to the page's view as user messages, so
//    the client needs no script engine of its own to read them;
//  - tells a view which process its page runs in (it watches the process's size).
#include <webkit/webkit-web-process-extension.h>
#include <sys/socket.h>
#include <unistd.h>
#include <string>
#include "kit/web/extension/extension_messages.h"

namespace {

WebKitWebProcessExtension* extension = nullptr;

// One agent for the whole client, so one for the process: pages come and go
// between processes as they change sites.
std::string agent;

// In every frame, as its document comes (WebKit's decision does not say which
// frame asked, so the frames say it):
//  - that the frame's document is there, with its origin, and when it goes;
//    frames hidden in shadow trees, which the top document cannot list, too;
//  - each tapped link, with the scheme as its document wrote it (WebKit hands
//    the decision a lower-cased one) and that document's address. It goes out
//    before the navigation's decision is asked for.
constexpr const char* frameScript = R"JS((function (report) {
  var id = Math.random().toString(36).slice(2) + performance.now().toString(36);
  function here() { report('here', id, self.origin); }
  here();
  window.addEventListener('pageshow', function (event) { if (event.persisted) here(); });
  window.addEventListener('pagehide', function () { report('gone', id); });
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
      report('tap', url.href, written ? written[1] : url.protocol.slice(0, -1), address());
      return;
    }
  }
  window.addEventListener('click', tapped, true);
  window.addEventListener('auxclick', tapped, true);
}))JS";

// In the top document: whether its top is in view, each time that changes.
constexpr const char* scrollScript = R"JS((function (report) {
  var last = null;
  function changed() {
    var top = window.scrollY <= 0;
    if (top !== last) { last = top; report('scroll', top ? 'top' : 'down'); }
  }
  window.addEventListener('scroll', changed, { passive: true, capture: true });
  window.addEventListener('load', changed);
  // Shown again from the back-forward cache, maybe further down.
  window.addEventListener('pageshow', function () { last = null; changed(); });
}))JS";

// Our world: the page's scripts can neither see it nor speak in it.
WebKitScriptWorld* reportWorld() {
    static WebKitScriptWorld* world = webkit_script_world_new_with_name("kelva-reports");
    return world;
}

// report(kind, field...) from our scripts: a message to the view of the page
// the frame belongs to, looked up by its id (the page may have gone).
void report(GPtrArray* arguments, gpointer pageId) {
    WebKitWebPage* page = webkit_web_process_extension_get_page(extension, *static_cast<guint64*>(pageId));
    if (!page || !arguments || arguments->len == 0) return;
    GVariantBuilder fields;
    g_variant_builder_init(&fields, G_VARIANT_TYPE_STRING_ARRAY);
    gchar* kind = nullptr;
    for (guint i = 0; i < arguments->len; ++i) {
        auto* value = static_cast<JSCValue*>(g_ptr_array_index(arguments, i));
        gchar* text = jsc_value_is_string(value) ? jsc_value_to_string(value) : g_strdup("");
        if (i == 0) {
            kind = text;
            continue;
        }
        g_variant_builder_add(&fields, "s", text);
        g_free(text);
    }
    WebKitUserMessage* message = webkit_user_message_new(kit::pageReportMessage, g_variant_new("(sas)", kind, &fields));
    g_free(kind);
    webkit_web_page_send_message_to_view(page, message, nullptr, nullptr, nullptr);
}

void runWithReport(JSCContext* context, const char* script, JSCValue* reportFunction) {
    JSCValue* function = jsc_context_evaluate(context, script, -1);
    if (function && jsc_value_is_function(function)) {
        JSCValue* result = jsc_value_function_call(function, JSC_TYPE_VALUE, reportFunction, G_TYPE_NONE);
        if (result) g_object_unref(result);
    }
    if (function) g_object_unref(function);
    if (JSCException* exception = jsc_context_get_exception(context)) {
        g_warning("kelva extension: report script failed: %s", jsc_exception_get_message(exception));
        jsc_context_clear_exception(context);
    }
}

// A new document in a frame that runs scripts (the page's own world is cleared
// for each): our scripts start in our world before the page's own.
void documentCleared(WebKitScriptWorld*, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
    JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, reportWorld());
    if (!context) return;
    JSCValue* reportFunction = jsc_value_new_function_variadic(
        context, nullptr, G_CALLBACK(report), new guint64(webkit_web_page_get_id(page)),
        [](gpointer id) { delete static_cast<guint64*>(id); }, G_TYPE_NONE);
    runWithReport(context, frameScript, reportFunction);
    if (webkit_frame_is_main_frame(frame)) runWithReport(context, scrollScript, reportFunction);
    g_object_unref(reportFunction);
    g_object_unref(context);
}

void takeAgent(GVariant* value) {
    if (!value || !g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)) return;
    agent = g_variant_get_string(value, nullptr);
}

gboolean sendRequest(WebKitWebPage*, WebKitURIRequest* request, WebKitURIResponse*, gpointer) {
    SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
    if (!agent.empty() && headers) soup_message_headers_replace(headers, "User-Agent", agent.c_str());
    return FALSE;
}

// Answers with one end of a socket pair made here: the kernel gives its reader
// this process's id in the reader's own terms.
gboolean viewAsked(WebKitWebPage*, WebKitUserMessage* message, gpointer) {
    if (g_strcmp0(webkit_user_message_get_name(message), kit::processQueryMessage) != 0) return FALSE;
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return TRUE;
    GUnixFDList* descriptors = g_unix_fd_list_new_from_array(&ends[0], 1);  // takes ends[0]
    close(ends[1]);
    webkit_user_message_send_reply(
        message, webkit_user_message_new_with_fd_list(kit::processQueryMessage, nullptr, descriptors));
    g_object_unref(descriptors);
    return TRUE;
}

void pageCreated(WebKitWebProcessExtension*, WebKitWebPage* page, gpointer) {
    g_signal_connect(page, "send-request", G_CALLBACK(sendRequest), nullptr);
    g_signal_connect(page, "user-message-received", G_CALLBACK(viewAsked), nullptr);
}

gboolean messageReceived(WebKitWebProcessExtension*, WebKitUserMessage* message, gpointer) {
    if (g_strcmp0(webkit_user_message_get_name(message), kit::userAgentMessage) != 0) return FALSE;
    takeAgent(webkit_user_message_get_parameters(message));
    return TRUE;
}

}  // namespace

extern "C" G_MODULE_EXPORT void
webkit_web_process_extension_initialize_with_user_data(WebKitWebProcessExtension* webExtension, const GVariant* data) {
    extension = webExtension;
    takeAgent(const_cast<GVariant*>(data));
    g_signal_connect(extension, "page-created", G_CALLBACK(pageCreated), nullptr);
    g_signal_connect(extension, "user-message-received", G_CALLBACK(messageReceived), nullptr);
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(documentCleared), nullptr);
}
