// Loaded into every WebKit web process: puts the client's agent into the
// User-Agent header of each request exactly as given. WebKit's own setting
// takes only agents of the HTTP grammar, and the client's is not one.
#include <webkit/webkit-web-process-extension.h>
#include <string>
#include "kit/web/extension/user_agent_message.h"

namespace {

// One agent for the whole client, so one for the process: pages come and go
// between processes as they change sites.
std::string agent;

void takeAgent(GVariant* value) {
    if (!value || !g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)) return;
    agent = g_variant_get_string(value, nullptr);
}

gboolean sendRequest(WebKitWebPage*, WebKitURIRequest* request, WebKitURIResponse*, gpointer) {
    SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
    if (!agent.empty() && headers) soup_message_headers_replace(headers, "User-Agent", agent.c_str());
    return FALSE;
}

void pageCreated(WebKitWebProcessExtension*, WebKitWebPage* page, gpointer) {
    g_signal_connect(page, "send-request", G_CALLBACK(sendRequest), nullptr);
}

gboolean messageReceived(WebKitWebProcessExtension*, WebKitUserMessage* message, gpointer) {
    if (g_strcmp0(webkit_user_message_get_name(message), kit::userAgentMessage) != 0) return FALSE;
    takeAgent(webkit_user_message_get_parameters(message));
    return TRUE;
}

}  // namespace

extern "C" G_MODULE_EXPORT void
webkit_web_process_extension_initialize_with_user_data(WebKitWebProcessExtension* extension, const GVariant* data) {
    takeAgent(const_cast<GVariant*>(data));
    g_signal_connect(extension, "page-created", G_CALLBACK(pageCreated), nullptr);
    g_signal_connect(extension, "user-message-received", G_CALLBACK(messageReceived), nullptr);
}
