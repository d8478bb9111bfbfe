/*
 * Looks up the icon name and title that a controller shows on its tab. A chain of navigation
 * controllers is followed down to its root, and that controller answers only if it implements
 * TabAnswering. In every other case both lookups give no value.
 */
#include "tabs/TabAnswering.h"

#include "kit/ui/navigation_controller.h"

namespace {

// The controller whose answers count: a navigation controller's root, else itself.
const kit::ViewController* answeringController(const kit::ViewController& controller) {
    const kit::ViewController* current = &controller;
    // The loop handles navigation controllers nested inside one another, and a controller with no
    // root ends the lookup with no answer.
    while (auto nav = dynamic_cast<const kit::NavigationController*>(current)) {
        auto root = nav->rootViewController();
        if (!root) return nullptr;
        current = root.get();
    }
    return current;
}

const TabAnswering* answering(const kit::ViewController& controller) {
    auto c = answeringController(controller);
    return c ? dynamic_cast<const TabAnswering*>(c) : nullptr;
}

}  // namespace

std::optional<std::string> tabImageName(const kit::ViewController& controller) {
    auto a = answering(controller);
    return a ? a->tabImageName() : std::nullopt;
}

std::optional<std::string> tabTitle(const kit::ViewController& controller) {
    auto a = answering(controller);
    return a ? a->tabTitle() : std::nullopt;
}
