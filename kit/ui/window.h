#pragma once
// A window: the root of a view tree, holding its root view controller and routing
// touches to the views under them.
#include <memory>
#include <vector>
#include "kit/ui/modal.h"
#include "kit/ui/view.h"

namespace kit {

class ViewController;
class Control;

class Window : public View {
public:
    Window();
    explicit Window(const Rect& frame);
    ~Window() override;

    std::shared_ptr<ViewController> rootViewController() const { return rootViewController_; }
    // Replaces the root's view with the new root's view, sized to the application frame.
    void setRootViewController(const std::shared_ptr<ViewController>& controller);

    // Registers the window with the application, makes it key and shows it.
    void makeKeyAndVisible();
    bool isKeyWindow() const;
    // Where controllers' views go: the window less the status bar at the top.
    Rect contentFrame() const;

    // The controller shown on top: the newest presented one, else the root.
    std::shared_ptr<ViewController> topPresentedController() const;
    // Modal controllers over the root, oldest first (kept by presentViewController).
    const std::vector<std::shared_ptr<ViewController>>& presentedControllers() const { return presented_; }
    void addPresented(const std::shared_ptr<ViewController>& controller);
    void removePresented(const ViewController& controller);

    // The topmost modal that takes input (an alert, the share panel, a presented
    // picker or login screen) and its view; none when nothing modal shows.
    struct ShownModal {
        Modal* modal = nullptr;
        std::shared_ptr<View> view;
        explicit operator bool() const { return modal != nullptr; }
    };
    ShownModal topModal() const;
    // The back button the user sees: that of the topmost shown navigation bar (its
    // own back button, or a left item that goes back); none on a root page.
    std::shared_ptr<Control> shownBackControl() const;

    // Touch input (from the presenter, or from tests). One finger at a time;
    // points are in window coordinates.
    void beginTouch(Point point);
    void moveTouch(Point point);
    void endTouch(Point point);
    void cancelTouch();
    bool isTracking() const { return static_cast<bool>(touchView_) || static_cast<bool>(gestureOwner_); }

    // Tests: a tap (began and ended at one point), and a drag through the points
    // (began at the first, moved through the middle ones, ended at the last).
    void sendTouch(Point point);
    void sendTouches(const std::vector<Point>& points);
    // A tap on the view's centre given to the view itself, whatever lies above it
    // (a screen reader's activation).
    void tapView(const std::shared_ptr<View>& view);

private:
    void beginTouchOn(const std::shared_ptr<View>& view, Point point);
    void deliver(TouchPhase phase, Point point);
    std::vector<std::shared_ptr<GestureRecognizer>> recognizersFor(const std::shared_ptr<View>& view) const;
    void maybeHandToScrollView(Point point);

    std::shared_ptr<ViewController> rootViewController_;
    std::vector<std::shared_ptr<ViewController>> presented_;
    Touch touch_;
    std::shared_ptr<View> touchView_;
    std::vector<std::shared_ptr<GestureRecognizer>> touchRecognizers_;
    std::shared_ptr<GestureRecognizer> gestureOwner_;
};

}  // namespace kit
