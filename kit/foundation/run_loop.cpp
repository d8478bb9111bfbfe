/*
 * Implements the main-loop primitives on the GLib default main context: one-shot timers as timeout
 * sources, nested run()/quit() through a stack of GMainLoops, and spinning helpers for tests. A
 * SourceTimer keeps itself alive through a heap shared_ptr handed to GLib as callback data, which
 * GLib deletes with the source, so the caller may drop its handle. valid_ is the one flag that
 * fire() and invalidate() both race to clear, so a task runs at most once and never after
 * invalidate(). The spinning helpers hold a Waker so that a blocking iteration returns at least
 * every 10 ms to re-check the clock and the condition.
 */
#include "kit/foundation/run_loop.h"

#include <glib.h>
#include "kit/foundation/glib_owner.h"

#include <atomic>
#include <cmath>
#include <mutex>
#include <vector>

namespace kit {
namespace {

class SourceTimer : public Timer {
public:
    explicit SourceTimer(Task fn) : fn_(std::move(fn)) {}

    void start(std::shared_ptr<SourceTimer> self, double seconds) {
        // Zero or negative delays become 0 ms, and the rest are rounded to whole milliseconds; for
        // example, 0.0015 s becomes lround(1.5) = 2 ms.
        guint ms = seconds <= 0 ? 0 : static_cast<guint>(std::lround(seconds * 1000));
        source_.reset(g_timeout_source_new(ms));
        // The callback data is a new shared_ptr that owns the timer. GLib calls the destroy lambda
        // when the source is destroyed or removed, and that frees it.
        g_source_set_callback(source_.get(), &SourceTimer::fire, new std::shared_ptr<SourceTimer>(std::move(self)),
                              [](gpointer data) { delete static_cast<std::shared_ptr<SourceTimer>*>(data); });
        g_source_attach(source_.get(), nullptr);
    }

    void invalidate() override {
        // The exchange lets only the first caller destroy the source. If fire() has already
        // cleared the flag, nothing is destroyed.
        if (valid_.exchange(false)) g_source_destroy(source_.get());
    }
    bool isValid() const override { return valid_; }

private:
    static gboolean fire(gpointer data) {
        // This copy keeps the timer alive for the whole call, even if fn drops every other handle.
        auto self = *static_cast<std::shared_ptr<SourceTimer>*>(data);
        if (self->valid_.exchange(false)) {
            // fn is moved out before it runs, so whatever it captures is released after this
            // single run.
            Task fn = std::move(self->fn_);
            fn();
        }
        // The source is always removed after its first dispatch, which makes every timer one-shot.
        return G_SOURCE_REMOVE;
    }

    Task fn_;
    GOwned<GSource, g_source_unref> source_;
    std::atomic<bool> valid_{true};
};

// Loops started by RunLoop::run(), innermost last.
std::mutex loopsMutex;
// Only run() adds and removes entries, and quit() reads the last one. All three do so under
// loopsMutex.
std::vector<GMainLoop*> loops;

// Wakes the main context now and then so conditions set by other threads are seen.
class Waker {
public:
    explicit Waker(guint ms)
        : id_(g_timeout_add(
              ms, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr)) {}
    ~Waker() { g_source_remove(id_); }

private:
    guint id_;
};

}  // namespace

std::shared_ptr<Timer> after(double seconds, Task fn) {
    auto timer = std::make_shared<SourceTimer>(std::move(fn));
    timer->start(timer, seconds);
    return timer;
}

namespace RunLoop {

void run() {
    // Creates a fresh loop on the default context, owned here and unreffed when run() returns.
    GOwned<GMainLoop, g_main_loop_unref> owner(g_main_loop_new(nullptr, FALSE));
    GMainLoop* loop = owner.get();
    {
        std::lock_guard lock(loopsMutex);
        loops.push_back(loop);
    }
    g_main_loop_run(loop);
    {
        std::lock_guard lock(loopsMutex);
        // Removes this loop wherever it sits in the stack, not only when it is last.
        std::erase(loops, loop);
    }
}

void quit() {
    std::lock_guard lock(loopsMutex);
    // With no loop running, quit() does nothing.
    if (!loops.empty()) g_main_loop_quit(loops.back());
}

void runFor(double seconds) {
    // For example, 0.05 s puts the deadline 50000 µs ahead.
    gint64 deadline = g_get_monotonic_time() + static_cast<gint64>(seconds * G_USEC_PER_SEC);
    Waker waker(10);
    while (g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, TRUE);
}

bool runUntil(const std::function<bool()>& cond, double timeoutSeconds) {
    gint64 deadline = g_get_monotonic_time() + static_cast<gint64>(timeoutSeconds * G_USEC_PER_SEC);
    Waker waker(10);
    while (!cond()) {
        // cond is asked once more at the deadline, so a condition met during the last iteration
        // still counts as success.
        if (g_get_monotonic_time() >= deadline) return cond();
        g_main_context_iteration(nullptr, TRUE);
    }
    return true;
}

void runPending() {
    // Bounded, so a source that keeps re-arming itself cannot hold us here.
    for (int i = 0; i < 10000 && g_main_context_pending(nullptr); ++i) g_main_context_iteration(nullptr, FALSE);
}

}  // namespace RunLoop
}  // namespace kit
