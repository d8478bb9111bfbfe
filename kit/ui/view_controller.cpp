/*
 * Builds a controller's view on first use, tracks whether it is visible through paired begin/end
 * appearance calls, keeps a containment tree of raw parent pointers and weak child links, and
 * presents or dismisses controllers modally over a window. Presenting and dismissing both call
 * beginAppearance at once on the controller leaving and the one coming, then call endAppearance in
 * a View::animate completion after transitionDuration, or at once when not animated. Each
 * controller's transitionSerial_ lets a dismissal that starts mid-presentation stop the
 * presentation's late end from undoing it. Outlets and actions are maps keyed by name.
 */
#include "kit/ui/view_controller.h"

#include <algorithm>
#include "kit/foundation/log.h"
#include "kit/foundation/run_loop.h"
#include "kit/ui/application.h"
#include "kit/ui/interface_file.h"
#include "kit/ui/navigation_controller.h"
#include "kit/ui/screen.h"
#include "kit/ui/window.h"

namespace kit {

ViewController::ViewController() = default;

ViewController::ViewController(const std::string& interfaceFile) : interfaceFile_(interfaceFile) {}

// A child keeps only a raw pointer to its parent, so each live child that still points here is
// cleared. A child that has since moved to another parent is left alone.
ViewController::~ViewController() {
    for (auto& weak : children_)
        if (auto child = weak.lock(); child && child->parent_ == this) child->parent_ = nullptr;
}

std::shared_ptr<View> ViewController::view() {
    if (!view_) {
        loadView();
        // This runs when loadView left no view, either because there is no interface file or
        // because an override never called setView.
        if (!view_) view_ = std::make_shared<View>(Screen::mainScreen().applicationFrame());
        // The layout listener is set before viewDidLoad, so layout passes inside viewDidLoad
        // already reach this controller.
        view_->setLayoutListener(weak_from_this());
        viewDidLoad();
    }
    return view_;
}

void ViewController::setView(const std::shared_ptr<View>& view) { view_ = view; }

void ViewController::loadView() {
    if (interfaceFile_) setView(InterfaceFile::load(*interfaceFile_, this));
}

void ViewController::beginAppearance(bool appearing, bool animated) {
    // visible_ turns true at the start of appearing but false only at the end of disappearing, so
    // it stays true through both transitions.
    if (appearing) {
        visible_ = true;
        viewWillAppear(animated);
    } else {
        viewWillDisappear(animated);
    }
}

void ViewController::endAppearance(bool appearing, bool animated) {
    if (appearing) {
        viewDidAppear(animated);
    } else {
        visible_ = false;
        viewDidDisappear(animated);
    }
}

void ViewController::setTitle(const std::optional<std::string>& title) {
    title_ = title;
    navigationItem_->setTitle(title);
}

std::shared_ptr<ViewController> ViewController::parentViewController() const {
    // When the parent is not owned by a shared_ptr, weak_from_this is empty and this returns null.
    return parent_ ? parent_->weak_from_this().lock() : nullptr;
}

void ViewController::addChildViewController(const std::shared_ptr<ViewController>& child) {
    // A null child, this controller itself, or a child already held here is ignored. A child held
    // by another parent is first taken from it.
    if (!child || child.get() == this || child->parent_ == this) return;
    child->removeFromParentViewController();
    child->parent_ = this;
    children_.push_back(child);
}

void ViewController::removeFromParentViewController() {
    if (!parent_) return;
    auto& siblings = parent_->children_;
    // Expired entries are dropped along with this controller.
    siblings.erase(std::remove_if(siblings.begin(), siblings.end(),
                                  [&](auto& w) {
                                      auto c = w.lock();
                                      return !c || c.get() == this;
                                  }),
                   siblings.end());
    parent_ = nullptr;
}

std::shared_ptr<NavigationController> ViewController::navigationController() const {
    // The search starts at the parent, so a navigation controller never finds itself.
    for (auto p = parentViewController(); p; p = p->parentViewController())
        if (auto nav = std::dynamic_pointer_cast<NavigationController>(p)) return nav;
    return nullptr;
}

// Modal presentation ------------------------------------------------------------

void ViewController::presentViewController(const std::shared_ptr<ViewController>& controller, bool animated,
                                           std::function<void()> completion) {
    if (!controller || controller.get() == this) return;
    if (presented_) {
        log("presentViewController: already presenting a controller; ignored");
        return;
    }
    std::shared_ptr<Window> window;
    if (isViewLoaded() && view_->window())
        window = std::static_pointer_cast<Window>(view_->window()->shared_from_this());
    // The window comes from this controller's own view when it is on one, else from the key
    // window.
    if (!window) window = Application::shared().keyWindow();
    if (!window) {
        log("presentViewController: no window to present on; ignored");
        return;
    }
    auto self = shared_from_this();
    controller->view();  // loaded before it hears it appears
    // This is read before addPresented, so `below` is whatever was on top until now.
    auto below = window->topPresentedController();
    presented_ = controller;
    controller->presenting_ = self;

    if (below) below->beginAppearance(false, animated);
    controller->beginAppearance(true, animated);
    window->addPresented(controller);
    std::weak_ptr<ViewController> weakBelow = below;
    // For example, the presentation takes serial 1. A dismissal bumps it to 2 before the animation
    // ends, so the late completion sees 2 ≠ 1 and skips endAppearance, though `completion` still
    // runs.
    unsigned serial = ++controller->transitionSerial_;
    View::animate(animated ? transitionDuration : 0, {}, [weakBelow, controller, animated, completion, serial](bool) {
        // A dismissal begun before the presentation ended has told both sides
        // where they stand since; this late end would undo it.
        if (controller->transitionSerial_ == serial) {
            controller->endAppearance(true, animated);
            if (auto b = weakBelow.lock()) b->endAppearance(false, animated);
        }
        if (completion) completion();
    });
}

void ViewController::dismissViewController(bool animated, std::function<void()> completion) {
    // The target is what this controller presents, else this controller when something presents
    // it.
    auto target = presented_ ? presented_ : (presenting_.lock() ? shared_from_this() : nullptr);
    if (!target) return;
    auto presenter = target->presenting_.lock();
    std::shared_ptr<Window> window;
    if (target->isViewLoaded() && target->view_->window())
        window = std::static_pointer_cast<Window>(target->view_->window()->shared_from_this());

    // What shows again: the controller presented before the target, else the root.
    std::shared_ptr<ViewController> below;
    if (window) {
        auto& list = window->presentedControllers();
        auto it = std::find(list.begin(), list.end(), target);
        // With the list [A, B, C], dismissing B shows A again. Dismissing A, or a target missing
        // from the list, shows the window's root.
        below = it == list.begin() || it == list.end() ? window->rootViewController() : *(it - 1);
    }
    // Any controller the target presents is dismissed first, without animation.
    if (target->presented_) target->dismissViewController(false);  // whatever it shows goes too
    ++target->transitionSerial_;

    target->beginAppearance(false, animated);
    if (below) below->beginAppearance(true, animated);
    View::animate(animated ? transitionDuration : 0, {},
                  [target, presenter, below, window, animated, completion](bool) {
                      if (window) window->removePresented(*target);
                      else if (target->isViewLoaded()) target->view()->removeFromSuperview();
                      // The presenter's link is cleared only while it still names this target,
                      // since a new presentation may have replaced it.
                      if (presenter && presenter->presented_ == target) presenter->presented_.reset();
                      target->presenting_.reset();
                      target->endAppearance(false, animated);
                      if (below) below->endAppearance(true, animated);
                      if (completion) completion();
                  });
}

// Interface-file owner ------------------------------------------------------------

void ViewController::bindOutlet(const std::string& name, const std::shared_ptr<View>& view) { outlets_[name] = view; }

InterfaceOwner::Action ViewController::actionFor(const std::string& name) {
    auto it = actions_.find(name);
    // An unknown name gives an empty Action.
    return it == actions_.end() ? Action{} : it->second;
}

std::shared_ptr<View> ViewController::outlet(const std::string& name) const {
    auto it = outlets_.find(name);
    return it == outlets_.end() ? nullptr : it->second;
}

void ViewController::registerAction(const std::string& name, Action action) { actions_[name] = std::move(action); }

}  // namespace kit
