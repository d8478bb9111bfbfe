#pragma once
// A controller of one screen: its view is made when first needed (loadView, then
// viewDidLoad); it hears when it appears and disappears; it may present another
// controller modally over the window.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "kit/ui/interface_owner.h"
#include "kit/ui/navigation_item.h"
#include "kit/ui/view.h"

namespace kit {

class NavigationController;

class ViewController : public InterfaceOwner, public std::enable_shared_from_this<ViewController> {
public:
    ViewController();
    // The view comes from resources/ui/<interfaceFile>.json, with this controller as owner.
    explicit ViewController(const std::string& interfaceFile);
    ~ViewController() override;
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    // The view, made on first use.
    std::shared_ptr<View> view();
    bool isViewLoaded() const { return static_cast<bool>(view_); }
    void setView(const std::shared_ptr<View>& view);
    std::optional<std::string> interfaceFile() const { return interfaceFile_; }

    // Makes the view: from the interface file when there is one, else a plain view
    // the size of the application frame. Overrides call setView.
    virtual void loadView();
    virtual void viewDidLoad() {}
    // After each layout pass of the view (its size changed, or it asked for one).
    virtual void viewDidLayoutSubviews() {}
    virtual void viewWillAppear(bool /*animated*/) {}
    virtual void viewDidAppear(bool /*animated*/) {}
    virtual void viewWillDisappear(bool /*animated*/) {}
    virtual void viewDidDisappear(bool /*animated*/) {}

    // Appearance as windows and containers drive it: these keep isVisible() and
    // call the callbacks above. Containers call them on the child they show.
    void beginAppearance(bool appearing, bool animated);
    void endAppearance(bool appearing, bool animated);
    bool isVisible() const { return visible_; }

    std::optional<std::string> title() const { return title_; }
    void setTitle(const std::optional<std::string>& title);
    const std::shared_ptr<NavigationItem>& navigationItem() const { return navigationItem_; }
    bool hidesBottomBarWhenPushed() const { return hidesBottomBarWhenPushed_; }
    void setHidesBottomBarWhenPushed(bool hides) { hidesBottomBarWhenPushed_ = hides; }

    // Containment: a child does not own its parent; the link is cleared when the
    // parent goes. Containers call these for the children they show.
    std::shared_ptr<ViewController> parentViewController() const;
    void addChildViewController(const std::shared_ptr<ViewController>& child);
    void removeFromParentViewController();
    // The nearest navigation controller among the parents.
    std::shared_ptr<NavigationController> navigationController() const;

    // Modal presentation over the whole window. The presented view covers the
    // application frame; completion runs when the transition ends.
    void presentViewController(const std::shared_ptr<ViewController>& controller, bool animated,
                               std::function<void()> completion = {});
    // Dismisses what this controller presents, or this controller when it is presented.
    void dismissViewController(bool animated, std::function<void()> completion = {});
    std::shared_ptr<ViewController> presentedViewController() const { return presented_; }
    std::shared_ptr<ViewController> presentingViewController() const { return presenting_.lock(); }

    // Interface-file owner: outlets are kept by name; actions are looked up among
    // the ones registered with registerAction. Subclasses may override both.
    void bindOutlet(const std::string& name, const std::shared_ptr<View>& view) override;
    Action actionFor(const std::string& name) override;
    std::shared_ptr<View> outlet(const std::string& name) const;
    template <class T>
    std::shared_ptr<T> outlet(const std::string& name) const {
        return std::dynamic_pointer_cast<T>(outlet(name));
    }
    void registerAction(const std::string& name, Action action);

protected:
    // The time a transition takes when animated.
    static constexpr double transitionDuration = 0.35;

private:
    std::shared_ptr<View> view_;
    std::optional<std::string> interfaceFile_;
    std::optional<std::string> title_;
    std::shared_ptr<NavigationItem> navigationItem_ = std::make_shared<NavigationItem>();
    bool hidesBottomBarWhenPushed_ = false;
    bool visible_ = false;
    unsigned transitionSerial_ = 0;  // counts presentations and dismissals of this controller
    ViewController* parent_ = nullptr;
    std::vector<std::weak_ptr<ViewController>> children_;
    std::shared_ptr<ViewController> presented_;
    std::weak_ptr<ViewController> presenting_;
    std::map<std::string, std::shared_ptr<View>> outlets_;
    std::map<std::string, Action> actions_;
};

}  // namespace kit
