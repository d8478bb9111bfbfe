#include "kit/gtk/run_application.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <csignal>
#include <thread>
#include "kit/foundation/glib_owner.h"
#include "kit/gtk/renderer_choice.h"
#include "kit/net/url_loader.h"
#include "kit/gtk/modal_input.h"
#include "kit/gtk/stage.h"
#include "kit/ui/application.h"
#include "kit/ui/screen.h"
#include "kit/web/webkit_sandbox.h"
#include "kit/web/webkit_web_engine.h"

namespace kit::gtk {
namespace {

// The client in GTK: one window showing the stage, its life-cycle passed on
// to the model's application.
class Client {
public:
    Client(GtkApplication* app, DelegateFactory factory) : app_(app), factory_(std::move(factory)) {}
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    ~Client() {
        stage_.reset();
        if (window_) gtk_window_destroy(GTK_WINDOW(window_));
    }

    void start() {
        if (window_) return;
        WebKitWebEngine::install();
        Application::shared().setDelegate(factory_());
        Application::shared().launch();

        // The window belongs to GTK's list of toplevels until it is destroyed.
        window_ = gtk_application_window_new(app_);
        Rect bounds = Screen::mainScreen().bounds();
        gtk_window_set_default_size(GTK_WINDOW(window_), static_cast<int>(bounds.width()),
                                    static_cast<int>(bounds.height()));
        // The configured size is the first one only: the compositor or the user may
        // give the window another at any time, and the model's screen follows it.
        gtk_window_set_resizable(GTK_WINDOW(window_), TRUE);
        gtk_window_set_title(GTK_WINDOW(window_), "kelva");
        stage_ = std::make_unique<Stage>();
        // The stage in a frame that asks for no minimum size (the window may become
        // smaller than the model's screen) and whose page sizes are the window's.
        GtkWidget* frame = gtk_scrolled_window_new();
        gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(frame), GTK_POLICY_EXTERNAL, GTK_POLICY_EXTERNAL);
        gtk_scrolled_window_set_propagate_natural_width(GTK_SCROLLED_WINDOW(frame), TRUE);
        gtk_scrolled_window_set_propagate_natural_height(GTK_SCROLLED_WINDOW(frame), TRUE);
        gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(frame), stage_->widget());
        gtk_window_set_child(GTK_WINDOW(window_), frame);
        for (GtkAdjustment* adjustment : {gtk_scrolled_window_get_hadjustment(GTK_SCROLLED_WINDOW(frame)),
                                          gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(frame))})
            g_signal_connect(adjustment, "notify::page-size", G_CALLBACK(+[](GObject*, GParamSpec*, gpointer data) {
                                 followWindowSize(GTK_SCROLLED_WINDOW(data));
                             }),
                             frame);
        watchModalInput(window_, stage_->widget());
        // Active when shown or restored, not on every focus change: each activation
        // starts an update check.
        g_signal_connect(window_, "map", G_CALLBACK(+[](GtkWidget*, gpointer) { Application::shared().windowShown(); }),
                         nullptr);
        g_signal_connect_after(window_, "realize", G_CALLBACK(+[](GtkWidget* window, gpointer) { watchSurface(window); }),
                               nullptr);
        g_signal_connect(window_, "hide",
                         G_CALLBACK(+[](GtkWidget*, gpointer) { Application::shared().enterBackground(); }), nullptr);
        stage_->sync();
    }

    void present() {
        if (window_) gtk_window_present(GTK_WINDOW(window_));
    }

private:
    // The screen is the window: the model lays itself out to the frame's new size
    // and scale, and the stage follows on its next sync.
    static void followWindowSize(GtkScrolledWindow* frame) {
        int width = static_cast<int>(gtk_adjustment_get_page_size(gtk_scrolled_window_get_hadjustment(frame)));
        int height = static_cast<int>(gtk_adjustment_get_page_size(gtk_scrolled_window_get_vadjustment(frame)));
        Screen& screen = Screen::mainScreen();
        Rect size(0, 0, static_cast<float>(width), static_cast<float>(height));
        if (width > 0 && height > 0 && screen.bounds() != size) screen.setBounds(size);
        float scale = static_cast<float>(gtk_widget_get_scale_factor(GTK_WIDGET(frame)));
        if (scale != screen.scale()) screen.setScale(scale);
    }

    // Minimised is the background; restored is the foreground again.
    static void watchSurface(GtkWidget* window) {
        GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
        if (!surface || !GDK_IS_TOPLEVEL(surface)) return;
        // The state changes with focus too; only the minimised flag counts.
        g_signal_connect(surface, "notify::state", G_CALLBACK(+[](GdkSurface* s, GParamSpec*, gpointer) {
                             Application::shared().windowMinimised(gdk_toplevel_get_state(GDK_TOPLEVEL(s)) &
                                                                   GDK_TOPLEVEL_STATE_MINIMIZED);
                         }),
                         nullptr);
    }

    GtkApplication* app_;
    DelegateFactory factory_;
    GtkWidget* window_ = nullptr;
    std::unique_ptr<Stage> stage_;
};

// Quit signals are heard on a thread of their own: the main thread may be
// busy, and a quit must not wait for that. Outstanding requests are abandoned
// at once; the quit itself runs on the main loop.
void listenForQuitSignals(GApplication* app) {
    std::thread([app] {
        GMainContext* context = g_main_context_new();
        g_main_context_push_thread_default(context);
        for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
            GOwned<GSource, g_source_unref> source(g_unix_signal_source_new(signal));
            g_source_set_callback(
                source.get(),
                +[](gpointer data) -> gboolean {
                    URLLoader::abandonAll();
                    g_main_context_invoke(
                        nullptr,
                        +[](gpointer data) -> gboolean {
                            g_application_quit(G_APPLICATION(data));
                            return G_SOURCE_REMOVE;
                        },
                        data);
                    return G_SOURCE_CONTINUE;
                },
                app, nullptr);
            g_source_attach(source.get(), context);
        }
        for (;;) g_main_context_iteration(context, TRUE);
    }).detach();
}

struct Launch {
    Client* client;
    RendererFacts facts;
};

}  // namespace

int runApplication(int argc, char** argv, DelegateFactory delegateFactory, const std::string& applicationId,
                   std::function<void()> beforeRun) {
    webkit::startSandboxCheck();
    std::vector<char*> arguments{argc > 0 ? argv[0] : const_cast<char*>("kelva")};
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]).find("://") != std::string_view::npos) arguments.push_back(argv[i]);

    // The display opens as the application is made: GL stays off before that
    // where it could only run in software.
    RendererFacts facts = machineRendererFacts();
    applyGLChoice(facts);
    GObjectOwner<GtkApplication> app(gtk_application_new(applicationId.c_str(), G_APPLICATION_HANDLES_OPEN));
    Client client(app.get(), std::move(delegateFactory));
    Launch launch{&client, facts};
    // Once the display is open and before the first window: the renderer.
    g_signal_connect(app.get(), "startup", G_CALLBACK(+[](GApplication*, gpointer data) {
                         auto* launch = static_cast<Launch*>(data);
                         addDisplayFacts(launch->facts);
                         applyRendererChoice(launch->facts);
                     }),
                     &launch);
    g_signal_connect(app.get(), "activate", G_CALLBACK(+[](GApplication*, gpointer data) {
                         auto* client = static_cast<Launch*>(data)->client;
                         client->start();
                         client->present();
                     }),
                     &launch);
    g_signal_connect(app.get(), "open",
                     G_CALLBACK(+[](GApplication*, GFile** files, gint count, gchar*, gpointer data) {
                         auto* client = static_cast<Launch*>(data)->client;
                         client->start();
                         for (gint i = 0; i < count; ++i) {
                             GCharOwner uri(g_file_get_uri(files[i]));
                             Application::shared().handleIncomingURL(textOf(uri));
                         }
                         client->present();
                     }),
                     &launch);
    g_signal_connect(app.get(), "shutdown",
                     G_CALLBACK(+[](GApplication*, gpointer) { Application::shared().willTerminate(); }), nullptr);
    // A session ending (SIGTERM, SIGHUP) or Ctrl-C quits like closing the window,
    // so the pending save of the user defaults still happens.
    listenForQuitSignals(G_APPLICATION(app.get()));
    if (beforeRun) beforeRun();
    return g_application_run(G_APPLICATION(app.get()), static_cast<int>(arguments.size()), arguments.data());
}

}  // namespace kit::gtk
