#pragma once
// The main queue and the shared background queue.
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

}  // namespace kit
