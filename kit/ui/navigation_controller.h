#pragma once
// A stack of controllers with a navigation bar over the top one's view.
#include <functional>
#include <memory>
#include <vector>
#include "kit/ui/navigation_bar.h"
#include "kit/ui/view_controller.h"

namespace kit {

class NavigationController;

class NavigationControllerDelegate {
public:
    virtual ~NavigationControllerDelegate() = default;
    // Told before each controller is shown (push, pop, and the first appearance).
    virtual void willShowViewController(NavigationController&, const std::shared_ptr<ViewController>&,
                                        bool /*animated*/) {}
    virtual void didShowViewController(NavigationController&, const std::shared_ptr<ViewController>&,
                                       bool /*animated*/) {}
};

class NavigationController : public ViewController {
public:
    explicit NavigationController(const std::shared_ptr<ViewController>& root);
    ~NavigationController() override;

    // Bottom first; the last is on top.
    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return stack_; }
    void setViewControllers(const std::vector<std::shared_ptr<ViewController>>& controllers, bool animated = false);
    std::shared_ptr<ViewController> topViewController() const { return stack_.empty() ? nullptr : stack_.back(); }
    std::shared_ptr<ViewController> rootViewController() const { return stack_.empty() ? nullptr : stack_.front(); }

    void pushViewController(const std::shared_ptr<ViewController>& controller, bool animated);
    // Answers the popped controller; the root is never popped.
    std::shared_ptr<ViewController> popViewController(bool animated);
    std::vector<std::shared_ptr<ViewController>> popToViewController(const std::shared_ptr<ViewController>& controller,
                                                                     bool animated);
    std::vector<std::shared_ptr<ViewController>> popToRootViewController(bool animated);

    std::shared_ptr<NavigationBar> navigationBar();
    bool isNavigationBarHidden() const { return barHidden_; }
    void setNavigationBarHidden(bool hidden, bool animated = false);

    std::shared_ptr<NavigationControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<NavigationControllerDelegate>& delegate) { delegate_ = delegate; }

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

private:
    class ContainerView;
    // Shows `incoming` in place of `outgoing` with the appearance callbacks when visible.
    void transition(const std::shared_ptr<ViewController>& outgoing, const std::shared_ptr<ViewController>& incoming,
                    bool animated);
    void adopt(const std::shared_ptr<ViewController>& controller);
    void updateBarItems();
    void layoutContent();

    std::vector<std::shared_ptr<ViewController>> stack_;
    std::shared_ptr<NavigationBar> bar_;
    std::shared_ptr<View> shownView_;
    bool barHidden_ = false;
    bool shown_ = false;  // between its own will-appear and did-disappear
    bool firstShowTold_ = false;
    std::weak_ptr<NavigationControllerDelegate> delegate_;
};

}  // namespace kit
