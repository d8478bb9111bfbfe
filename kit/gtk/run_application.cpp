#include "kit/gtk/run_application.h"

#include <glib-unix.h>
#include <gtkmm.h>
#include <csignal>
#include <thread>
#include <unistd.h>
#include "kit/foundation/glib_owner.h"
#include "kit/foundation/log.h"
#include "kit/gtk/renderer_choice.h"
#include "kit/net/url_loader.h"
#include "kit/gtk/stage.h"
#include "kit/ui/application.h"
#include "kit/ui/screen.h"
#include "kit/web/webkit_web_engine.h"

namespace kit::gtk {
namespace {

// The client in GTK: one window showing the stage, its life-cycle passed on
// to the model's application.
class Client {
public:
    Client(Glib::RefPtr<Gtk::Application> app, DelegateFactory factory)
        : app_(std::move(app)), factory_(std::move(factory)) {}

    void start() {
        if (window_) return;
        WebKitWebEngine::install();
        Application::shared().setDelegate(factory_());
        Application::shared().launch();

        window_ = std::make_unique<Gtk::ApplicationWindow>(app_);
        Rect bounds = Screen::mainScreen().bounds();
        window_->set_default_size(static_cast<int>(bounds.width()), static_cast<int>(bounds.height()));
        window_->set_resizable(false);
        window_->set_title("kelva");
        stage_ = std::make_unique<Stage>();
        stage_->set_size_request(static_cast<int>(bounds.width()), static_cast<int>(bounds.height()));
        window_->set_child(*stage_);
        // Active when shown or restored, not on every focus change: each activation
        // starts an update check.
        window_->signal_map().connect([] { Application::shared().windowShown(); });
        window_->signal_realize().connect([this] { watchSurface(); }, true);
        window_->signal_hide().connect([] { Application::shared().enterBackground(); });
        stage_->sync();
    }

    void present() {
        if (window_) window_->present();
    }

private:
    // Minimised is the background; restored is the foreground again.
    void watchSurface() {
        GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window_->gobj()));
        if (!surface || !GDK_IS_TOPLEVEL(surface)) return;
        // The state changes with focus too; only the minimised flag counts.
        g_signal_connect(surface, "notify::state", G_CALLBACK(+[](GdkSurface* s, GParamSpec*, gpointer) {
                             Application::shared().windowMinimised(gdk_toplevel_get_state(GDK_TOPLEVEL(s)) &
                                                                   GDK_TOPLEVEL_STATE_MINIMIZED);
                         }),
                         nullptr);
    }

    Glib::RefPtr<Gtk::Application> app_;
    DelegateFactory factory_;
    std::unique_ptr<Gtk::ApplicationWindow> window_;
    std::unique_ptr<Stage> stage_;
};

// Quit signals are heard on a thread of their own: the main thread may be
// waiting on a synchronous request, and a quit must not wait for that. The
// requests are abandoned at once; the quit itself runs on the main loop, which
// is free again as soon as they have ended.
void listenForQuitSignals(Gtk::Application* app) {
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
                            static_cast<Gtk::Application*>(data)->quit();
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

}  // namespace

int runApplication(int argc, char** argv, DelegateFactory delegateFactory, const std::string& applicationId,
                   std::function<void()> beforeRun) {
    // WebKit's sandbox cannot start as root (containers); the pages still run
    // in their own processes.
    if (geteuid() == 0 && !g_getenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS")) {
        log("web: running as root, WebKit sandbox off");
        g_setenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1", TRUE);
    }
    std::vector<char*> arguments{argc > 0 ? argv[0] : const_cast<char*>("kelva")};
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]).find("://") != std::string_view::npos) arguments.push_back(argv[i]);

    // The display opens as the application is made: GL stays off before that
    // where it could only run in software.
    RendererFacts facts = machineRendererFacts();
    applyGLChoice(facts);
    auto app = Gtk::Application::create(applicationId, Gio::Application::Flags::HANDLES_OPEN);
    Client client(app, std::move(delegateFactory));
    // Once the display is open and before the first window: the renderer.
    app->signal_startup().connect([facts]() mutable {
        addDisplayFacts(facts);
        applyRendererChoice(facts);
    });
    app->signal_activate().connect([&] {
        client.start();
        client.present();
    });
    app->signal_open().connect([&](const Gio::Application::type_vec_files& files, const Glib::ustring&) {
        client.start();
        for (const auto& file : files) Application::shared().handleIncomingURL(file->get_uri());
        client.present();
    });
    app->signal_shutdown().connect([] { Application::shared().willTerminate(); });
    // A session ending (SIGTERM, SIGHUP) or Ctrl-C quits like closing the window,
    // so the pending save of the user defaults still happens.
    listenForQuitSignals(app.get());
    if (beforeRun) beforeRun();
    return app->run(static_cast<int>(arguments.size()), arguments.data());
}

}  // namespace kit::gtk
