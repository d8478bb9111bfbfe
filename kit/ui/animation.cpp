// View animations: the final values are set at once; the completion runs when the
// animation would have ended. Nothing is interpolated.
#include "kit/foundation/run_loop.h"
#include "kit/ui/view.h"

namespace kit {

namespace {
bool immediateAnimations = false;
}

void View::setAnimationsImmediate(bool immediate) { immediateAnimations = immediate; }

void View::animate(double duration, const std::function<void()>& changes,
                   const std::function<void(bool finished)>& completion) {
    if (changes) changes();
    if (!completion) return;
    if (duration <= 0 || immediateAnimations) {
        completion(true);
        return;
    }
    after(duration, [completion] { completion(true); });
}

}  // namespace kit
