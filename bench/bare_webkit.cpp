// The baseline: a bare GTK window with one WebKit view loading the address given,
// printing "finished" once the load has finished, then waiting to be stopped.
#include <gtk/gtk.h>
#include <webkit/webkit.h>
#include <cstdio>

static void loadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer) {
    if (event == WEBKIT_LOAD_FINISHED) {
        std::printf("finished\n");
        std::fflush(stdout);
    }
}

static void activate(GtkApplication* app, gpointer url) {
    GtkWidget* window = gtk_application_window_new(app);
    gtk_window_set_default_size(GTK_WINDOW(window), 320, 568);
    GtkWidget* view = webkit_web_view_new();
    g_signal_connect(view, "load-changed", G_CALLBACK(loadChanged), nullptr);
    gtk_window_set_child(GTK_WINDOW(window), view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), static_cast<const char*>(url));
    gtk_window_present(GTK_WINDOW(window));
}

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    GtkApplication* app = gtk_application_new(nullptr, G_APPLICATION_NON_UNIQUE);
    g_signal_connect(app, "activate", G_CALLBACK(activate), argv[1]);
    char* args[] = {argv[0], nullptr};
    int status = g_application_run(G_APPLICATION(app), 1, args);
    g_object_unref(app);
    return status;
}
