/*
 * Runs tasks on the main thread through GLib's default main context, or on a shared GLib thread
 * pool. Each task is moved to the heap and deleted by whatever runs it: the idle source's destroy
 * notify, or the pool's worker.
 */
#include "kit/foundation/queue.h"

#include <glib.h>
#include "kit/foundation/glib_owner.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace kit {
namespace {

// The thread that runs static initialisation is the one that runs main().
const std::thread::id mainThreadId = std::this_thread::get_id();

void postToMain(Task fn) {
    // Always queued (never run in place, as g_main_context_invoke may do).
    GOwned<GSource, g_source_unref> source(g_idle_source_new());
    // An idle source otherwise waits until no default-priority source is ready. This puts it on
    // their level.
    g_source_set_priority(source.get(), G_PRIORITY_DEFAULT);
    g_source_set_callback(
        source.get(),
        [](gpointer data) -> gboolean {
            (*static_cast<Task*>(data))();
            return G_SOURCE_REMOVE;
        },
        new Task(std::move(fn)), [](gpointer data) { delete static_cast<Task*>(data); });
    // A null context means the global default one, so the task runs once the main loop iterates
    // it.
    g_source_attach(source.get(), nullptr);
}

GThreadPool* backgroundPool() {
    static GThreadPool* pool = [] {
        // hardware_concurrency may answer 0, so the pool always gets at least 4 threads.
        int threads = std::max(4, static_cast<int>(std::thread::hardware_concurrency()));
        return g_thread_pool_new(
            [](gpointer data, gpointer) {
                std::unique_ptr<Task> task(static_cast<Task*>(data));
                (*task)();
            },
            nullptr, threads, FALSE, nullptr);
    }();
    return pool;
}

}  // namespace

namespace MainQueue {

bool isMainThread() { return std::this_thread::get_id() == mainThreadId; }

void async(Task fn) { postToMain(std::move(fn)); }

void sync(Task fn) {
    // On the main thread, waiting would block the very loop that must run fn, so it runs in place.
    if (isMainThread()) {
        fn();
        return;
    }
    // From any other thread, this blocks until the running main loop has run fn. Notifying under
    // the lock keeps m and cv alive until notify returns.
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    postToMain([&] {
        fn();
        std::lock_guard lock(m);
        done = true;
        cv.notify_one();
    });
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return done; });
}

}  // namespace MainQueue

namespace BackgroundQueue {

void async(Task fn) { g_thread_pool_push(backgroundPool(), new Task(std::move(fn)), nullptr); }

}  // namespace BackgroundQueue

void startThread(Task fn) { std::thread(std::move(fn)).detach(); }

}  // namespace kit
