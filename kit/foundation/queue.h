#pragma once
// The main queue and the shared background queue.
#include <memory>
#include <utility>
#include "kit/foundation/run_loop.h"

namespace kit {

namespace MainQueue {
bool isMainThread();
void async(Task fn);  // runs on the main thread on a later loop turn
// Runs fn on the main thread and waits until it has run. From the main
// thread itself it runs fn at once (never deadlocks).
void sync(Task fn);
}  // namespace MainQueue

namespace BackgroundQueue {
void async(Task fn);  // one task on the shared worker pool
}

// Runs fn on a thread of its own, for work that may wait long (the network):
// it must not hold up the shared pool.
void startThread(Task fn);

// Runs work() on a thread of its own, then done(result) on the main thread on a
// later loop turn. work gets only copies of what it needs: it must not touch
// anything the main thread changes.
template <class Work, class Done>
void offMainThread(Work work, Done done) {
    auto job = std::make_shared<Work>(std::move(work));
    // Handed on, never copied, so that done (which may hold screens) is
    // released on the main thread.
    auto then = std::make_shared<Done>(std::move(done));
    startThread([job, then]() mutable {
        auto result = std::make_shared<decltype((*job)())>((*job)());
        MainQueue::async([then = std::move(then), result] { (*then)(std::move(*result)); });
    });
}

}  // namespace kit
