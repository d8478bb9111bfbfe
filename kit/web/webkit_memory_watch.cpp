/*
 * Watches the resident memory of a view's web process and ends that process once it passes the web
 * processes' limit. pageCommitted sends a query message to the page. The reply carries a socket
 * whose peer credentials give the process id as this process sees it, and answered starts a
 * one-second timer on that id. On each tick, check reads VmRSS: it stops when the process has
 * gone, and when the process is over the limit it terminates it and calls exceeded. Pending
 * replies hold only a weak pointer and a question number, so an answer to a destroyed watch or an
 * outdated question is dropped.
 */
#include "kit/web/webkit_memory_watch.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <webkit/webkit.h>
#include "kit/foundation/glib_owner.h"
#include "kit/foundation/log.h"
#include "kit/web/extension/extension_messages.h"
#include "kit/web/webkit_web_context.h"

namespace kit::webkit {

std::optional<long> residentKiB(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    // Also reached when the file cannot be opened, as after the process has exited.
    return std::nullopt;
}

struct MemoryWatch::State {
    WebKitWebView* view;
    std::function<void()> exceeded;
    GObjectOwner<GCancellable> questions{g_cancellable_new()};
    unsigned asked = 0;  // questions sent: only the last one's answer counts
    int pid = 0;         // the process watched, 0 for none
    guint timer = 0;

    void stop() {
        pid = 0;
        if (timer) g_source_remove(std::exchange(timer, 0));
    }

    // The web process runs in its own process id namespace: its id comes with
    // the socket it made, in our terms.
    void answered(WebKitUserMessage* reply) {
        GUnixFDList* descriptors = webkit_user_message_get_fd_list(reply);
        if (!descriptors || g_unix_fd_list_get_length(descriptors) < 1) return;
        // GIO hands back a duplicate descriptor that the caller owns, hence the close below.
        int socket = g_unix_fd_list_get(descriptors, 0, nullptr);
        if (socket < 0) return;
        ucred peer{};
        socklen_t size = sizeof peer;
        bool known = getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.pid > 0;
        close(socket);
        if (!known) return;
        // Removes any earlier timer first, so a state runs at most one timer.
        stop();
        pid = peer.pid;
        timer = g_timeout_add_seconds(1, check, this);
    }

    static gboolean check(gpointer data) {
        auto* state = static_cast<State*>(data);
        auto resident = residentKiB(state->pid);
        // The limit is in MB and the reading in KiB; a 1024 MB limit allows up to 1048576 KiB.
        if (resident && *resident <= long(processMemoryLimits().webProcessMB) * 1024) return G_SOURCE_CONTINUE;
        // Gone or too big: either way nothing more to watch (the source ends on return).
        state->timer = 0;
        state->pid = 0;
        if (!resident) return G_SOURCE_REMOVE;
        log("web: the page's process holds %d MB, past its limit of %u MB", int(*resident / 1024),
            processMemoryLimits().webProcessMB);
        webkit_web_view_terminate_web_process(state->view);
        // May destroy the watch and this state with it.
        auto exceeded = state->exceeded;
        exceeded();
        return G_SOURCE_REMOVE;
    }
};

MemoryWatch::MemoryWatch(WebKitWebView* view, std::function<void()> exceeded)
    : state_(std::make_shared<State>()) {
    state_->view = view;
    state_->exceeded = std::move(exceeded);
}

MemoryWatch::~MemoryWatch() {
    // Cancelling makes pending sends finish without a reply, so their callbacks do nothing.
    g_cancellable_cancel(state_->questions.get());
    state_->stop();
}

void MemoryWatch::pageCommitted() {
    struct Question {
        std::weak_ptr<State> state;
        unsigned number;
    };
    webkit_web_view_send_message_to_page(
        state_->view, webkit_user_message_new(processQueryMessage, nullptr), state_->questions.get(),
        +[](GObject* view, GAsyncResult* result, gpointer data) {
            // Frees the Question that pageCommitted allocated, on every path through the callback.
            std::unique_ptr<Question> question(static_cast<Question*>(data));
            GObjectOwner<WebKitUserMessage> reply(
                webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(view), result, nullptr));
            auto state = question->state.lock();
            // An earlier question's late answer is ignored, since asked has moved past its number.
            if (reply && state && question->number == state->asked) state->answered(reply.get());
        },
        new Question{state_, ++state_->asked});
}

void MemoryWatch::processEnded() { state_->stop(); }

}  // namespace kit::webkit
