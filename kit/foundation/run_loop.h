#pragma once
// The main run loop (the GLib main context of the main thread) and one-shot timers.
#include <functional>
#include <memory>

namespace kit {

using Task = std::function<void()>;

// A one-shot timer on the main loop. Dropping the handle does not cancel it;
// invalidate() does.
class Timer {
public:
    virtual ~Timer() = default;
    virtual void invalidate() = 0;
    virtual bool isValid() const = 0;
};

// Runs fn once on the main thread after `seconds`. Any thread may call.
std::shared_ptr<Timer> after(double seconds, Task fn);

namespace RunLoop {
void run();  // until quit()
void quit();
void runFor(double seconds);  // spins the main context for a while (tests)
// Spins until cond() is true or the time runs out; answers cond().
bool runUntil(const std::function<bool()>& cond, double timeoutSeconds);
void runPending();  // dispatches everything ready now, without blocking
}  // namespace RunLoop

}  // namespace kit
