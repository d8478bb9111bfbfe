/*
 * Keeps a stack of child view controllers and shows the top one's view under a navigation bar.
 * Push, pop, pop-to and setViewControllers change stack_ and then call transition. transition
 * refreshes the bar's items and swaps the shown view. While the controller is shown, it also wraps
 * an animation block in the outgoing and incoming controllers' begin and end appearance calls.
 * navigationBar creates the bar on demand, before any view, and loadView puts it in the container.
 * ContainerView hands its layout pass to layoutContent.
 */
#include "kit/ui/navigation_controller.h"

#include <algorithm>
#include "kit/ui/application.h"
#include "kit/ui/screen.h"

namespace kit {

// The controller's view: lays out the bar and the shown controller's view.
class NavigationController::ContainerView : public View {
public:
    ContainerView(const Rect& frame, std::weak_ptr<NavigationController> owner)
        : View(frame), owner_(std::move(owner)) {}
    void layoutSubviews() override {
        // The container holds its controller weakly, so once the controller is gone, layout does
        // nothing.
        if (auto owner = owner_.lock()) owner->layoutContent();
    }

private:
    std::weak_ptr<NavigationController> owner_;
};

NavigationController::NavigationController(const std::shared_ptr<ViewController>& root) {
    // A null root leaves the stack empty.
    if (!root) return;
    stack_.push_back(root);
    addChildViewController(root);
}

NavigationController::~NavigationController() = default;

// The bar comes without the view: styling a bar must not load the pages below it.
std::shared_ptr<NavigationBar> NavigationController::navigationBar() {
    if (bar_) return bar_;
    // The controller must already be owned by a shared_ptr when this runs.
    std::weak_ptr<NavigationController> owner = std::static_pointer_cast<NavigationController>(shared_from_this());
    bar_ = std::make_shared<NavigationBar>();
    bar_->setFrame({0, 0, Screen::mainScreen().applicationFrame().width(), NavigationBar::defaultHeight});
    bar_->setHidden(barHidden_);
    // The bar holds the controller only weakly, and the back button pops one level with animation.
    bar_->setBackHandler([owner] {
        if (auto nav = owner.lock()) nav->popViewController(true);
    });
    // A bar created after pushes gets the current stack's items at once.
    updateBarItems();
    return bar_;
}

void NavigationController::loadView() {
    std::weak_ptr<NavigationController> owner = std::static_pointer_cast<NavigationController>(shared_from_this());
    auto container = std::make_shared<ContainerView>(Screen::mainScreen().applicationFrame(), owner);
    // Calling navigationBar creates bar_ if it does not exist yet, so the next line can use bar_
    // directly.
    navigationBar()->setFrame({0, 0, container->bounds().width(), NavigationBar::defaultHeight});
    container->addSubview(bar_);
    setView(container);
    if (auto top = topViewController()) {
        shownView_ = top->view();
        // The shown view goes below the bar so the bar draws over it.
        container->insertSubviewBelow(shownView_, bar_);
    }
    updateBarItems();
    layoutContent();
}

void NavigationController::layoutContent() {
    if (!isViewLoaded()) return;
    Rect b = view()->bounds();
    bar_->setFrame({0, 0, b.width(), NavigationBar::defaultHeight});
    // For example, bounds of 320×460 give the content the frame (0, 44, 320, 416), or (0, 0, 320,
    // 460) with the bar hidden.
    float top = barHidden_ ? 0 : NavigationBar::defaultHeight;
    if (shownView_) shownView_->setFrame({0, top, b.width(), b.height() - top});
}

void NavigationController::updateBarItems() {
    if (!bar_) return;
    std::vector<std::shared_ptr<NavigationItem>> items;
    // Items follow stack order, so the bar's top item belongs to the top controller, and the item
    // below it gives the back title.
    for (auto& c : stack_) items.push_back(c->navigationItem());
    bar_->setItems(items);
}

void NavigationController::setNavigationBarHidden(bool hidden, bool) {
    // The flag is kept even when there is no bar yet, so a bar created later starts hidden.
    barHidden_ = hidden;
    if (bar_) bar_->setHidden(hidden);
    layoutContent();
}

void NavigationController::adopt(const std::shared_ptr<ViewController>& controller) {
    addChildViewController(controller);
}

void NavigationController::transition(const std::shared_ptr<ViewController>& outgoing,
                                      const std::shared_ptr<ViewController>& incoming, bool animated) {
    // Bar items are refreshed even before the view loads, so a bar styled early follows the stack.
    updateBarItems();
    if (!isViewLoaded() || outgoing == incoming) return;
    auto self = std::static_pointer_cast<NavigationController>(shared_from_this());
    if (auto d = delegate()) d->willShowViewController(*this, incoming, animated);

    auto incomingView = incoming ? incoming->view() : nullptr;  // loaded before it hears it appears
    // Appearance calls go out only while this controller is shown, that is, between viewWillAppear
    // and viewDidDisappear.
    bool appearing = shown_;
    if (appearing && outgoing) outgoing->beginAppearance(false, animated);
    if (appearing && incoming) incoming->beginAppearance(true, animated);
    if (shownView_) shownView_->removeFromSuperview();
    shownView_ = incomingView;
    if (shownView_) view()->insertSubviewBelow(shownView_, bar_);
    layoutContent();

    std::weak_ptr<NavigationController> weak = self;
    // Input is ignored during an animated transition until the completion ends it. A transition
    // without animation runs with 0 seconds and does not touch the input state.
    if (animated) Application::shared().beginIgnoringInteractionEvents();
    // The completion holds both children strongly, so their end appearance calls arrive even after
    // they leave the stack. It holds the navigation controller weakly, so the delegate hears of
    // the transition only while that controller still exists.
    View::animate(animated ? transitionDuration : 0, {}, [weak, outgoing, incoming, appearing, animated](bool) {
        if (animated) Application::shared().endIgnoringInteractionEvents();
        if (appearing && outgoing) outgoing->endAppearance(false, animated);
        if (appearing && incoming) incoming->endAppearance(true, animated);
        auto nav = weak.lock();
        if (!nav) return;
        if (auto d = nav->delegate()) d->didShowViewController(*nav, incoming, animated);
    });
}

void NavigationController::pushViewController(const std::shared_ptr<ViewController>& controller, bool animated) {
    // A null controller, or one already in the stack, is refused.
    if (!controller || std::find(stack_.begin(), stack_.end(), controller) != stack_.end()) return;
    auto outgoing = topViewController();
    stack_.push_back(controller);
    adopt(controller);
    transition(outgoing, controller, animated);
}

std::shared_ptr<ViewController> NavigationController::popViewController(bool animated) {
    if (stack_.size() < 2) return nullptr;
    // Pops only the top controller by popping to the one below it. With fewer than two on the
    // stack, nothing happens.
    auto popped = popToViewController(stack_[stack_.size() - 2], animated);
    return popped.empty() ? nullptr : popped.back();
}

std::vector<std::shared_ptr<ViewController>>
NavigationController::popToViewController(const std::shared_ptr<ViewController>& controller, bool animated) {
    auto it = std::find(stack_.begin(), stack_.end(), controller);
    // Returns nothing when the controller is not in the stack or is already on top.
    if (it == stack_.end() || it + 1 == stack_.end()) return {};
    auto keep = shared_from_this();
    std::vector<std::shared_ptr<ViewController>> popped(it + 1, stack_.end());
    stack_.erase(it + 1, stack_.end());
    // The transition goes straight from the old top to the new top. Controllers popped from
    // between get no appearance calls, and all popped controllers are detached only after the
    // transition has begun.
    transition(popped.back(), controller, animated);
    for (auto& c : popped) c->removeFromParentViewController();
    return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewController(bool animated) {
    if (stack_.empty()) return {};
    return popToViewController(stack_.front(), animated);
}

void NavigationController::setViewControllers(const std::vector<std::shared_ptr<ViewController>>& controllers,
                                              bool animated) {
    // An empty list is ignored, so this call never leaves the stack empty.
    if (controllers.empty()) return;
    auto outgoing = topViewController();
    // Controllers not in the new list are detached. Every controller in the new list then goes
    // through adopt, including those already in the stack.
    for (auto& c : stack_)
        if (std::find(controllers.begin(), controllers.end(), c) == controllers.end())
            c->removeFromParentViewController();
    stack_ = controllers;
    for (auto& c : stack_) adopt(c);
    // When the top controller is unchanged, transition only refreshes the bar items.
    transition(outgoing, stack_.back(), animated);
}

void NavigationController::viewWillAppear(bool animated) {
    shown_ = true;
    // Later appearances of this controller do not reach the delegate's willShowViewController
    // here.
    if (!firstShowTold_) {  // the delegate hears of the first appearance too
        firstShowTold_ = true;
        if (auto d = delegate(); d && topViewController())
            d->willShowViewController(*this, topViewController(), animated);
    }
    // This controller's appearance is passed on to the top child only; controllers below it hear
    // nothing.
    if (auto top = topViewController()) top->beginAppearance(true, animated);
}

void NavigationController::viewDidAppear(bool animated) {
    if (auto top = topViewController()) top->endAppearance(true, animated);
}

void NavigationController::viewWillDisappear(bool animated) {
    if (auto top = topViewController()) top->beginAppearance(false, animated);
}

void NavigationController::viewDidDisappear(bool animated) {
    // With shown_ false, later transitions send no appearance calls until the controller appears
    // again.
    shown_ = false;
    if (auto top = topViewController()) top->endAppearance(false, animated);
}

}  // namespace kit
