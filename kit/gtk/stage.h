#pragma once
// The GTK side of the model's key window: drawing layers with the real web
// widgets between them, pointer input turned into touches, redrawn whenever
// the model reports a visible change.
#include <gtk/gtk.h>
#include <map>
#include <memory>
#include <vector>
#include "kit/foundation/glib_owner.h"
#include "kit/gtk/accessible_controls.h"
#include "kit/gtk/layered_scene.h"
#include "kit/gtk/multi_click.h"
#include "kit/ui/view.h"

namespace kit {
class ScrollView;
}

namespace kit::gtk {

class Stage {
public:
    Stage();
    ~Stage();
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    // The stage's widget (a GtkFixed), to be put in a window.
    GtkWidget* widget() const { return fixed_.get(); }

    // Rebuilds layers, web widget placement and the screen reader's controls from the model now.
    void sync();
    const AccessibleControls& accessibleControls() const { return accessible_; }

private:
    class Layer;
    struct WebWidget {
        std::weak_ptr<WebView> view;
        GObjectOwner<GtkWidget> widget;  // one reference of ours
    };
    struct DragPull {
        enum class Mode { None, Undecided, Pulling } mode = Mode::None;
        std::weak_ptr<WebView> view;
        float startOffset = 0;
        double startDy = 0;
    };

    void scheduleSync();
    // Pulls past the top of a page: a drag or a wheel over a web widget whose
    // page shows its top moves the model's scroll view instead of the page.
    void watchPulls();
    void addController(GtkEventController* controller);
    void pullUpdate(GtkGesture* gesture, double dx, double dy);
    void pullEnd();
    bool pullBegins(const std::shared_ptr<WebView>& view, double dx, double dy) const;
    bool wheelScroll(GtkEventControllerScroll* wheel, double dy);
    void wheelPull(double x, double y, double dy, bool wheelUnits);
    void endWheelPull();
    void placeWebWidgets();
    void order();
    std::shared_ptr<Window> modelWindow() const;
    // Whether the press that began `gesture` at (x, y) is a mouse's second (third,
    // ...) click, which taps nothing more.
    bool continuesClick(GtkGesture* gesture, double x, double y);

    GObjectOwner<GtkWidget> fixed_;
    GtkFixed* fixedWidget() const { return GTK_FIXED(fixed_.get()); }
    std::vector<GtkEventController*> controllers_;  // ours on the fixed, removed when we go
    LayeredScene scene_;
    std::vector<std::unique_ptr<Layer>> layers_;
    std::map<const WebView*, WebWidget> webWidgets_;
    AccessibleControls accessible_;  // above the layers and web widgets
    DisplaySignal::Token displayToken_ = 0;
    guint pendingSync_ = 0;

    DragPull drag_;
    std::weak_ptr<ScrollView> wheelPull_;
    MultiClick clicks_;
    Point pointer_;  // where the pointer was last seen over the stage
    guint wheelEnd_ = 0;
};

}  // namespace kit::gtk
