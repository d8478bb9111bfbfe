#pragma once
// The GTK side of the model's key window: drawing layers with the real web
// widgets between them, pointer input turned into touches, redrawn whenever
// the model reports a visible change.
#include <gtkmm.h>
#include <map>
#include <memory>
#include <vector>
#include "kit/foundation/glib_owner.h"
#include "kit/gtk/layered_scene.h"
#include "kit/ui/view.h"

namespace kit {
class ScrollView;
}

namespace kit::gtk {

class Stage : public Gtk::Fixed {
public:
    Stage();
    ~Stage() override;

    // Rebuilds layers and web widget placement from the model now.
    void sync();

private:
    class Layer;
    struct WebWidget {
        std::weak_ptr<WebView> view;
        GObjectOwner<GtkWidget> widget;  // one reference of ours
    };

    void scheduleSync();
    // Pulls past the top of a page: a drag or a wheel over a web widget whose
    // page shows its top moves the model's scroll view instead of the page.
    void watchPulls();
    bool pullBegins(const std::shared_ptr<WebView>& view, double dx, double dy) const;
    void wheelPull(double x, double y, double dy, bool wheelUnits);
    void endWheelPull();
    void placeWebWidgets();
    void order();
    std::shared_ptr<Window> modelWindow() const;

    LayeredScene scene_;
    std::vector<std::unique_ptr<Layer>> layers_;
    std::map<const WebView*, WebWidget> webWidgets_;
    DisplaySignal::Token displayToken_ = 0;
    sigc::connection pendingSync_;

    struct DragPull {
        enum class Mode { None, Undecided, Pulling } mode = Mode::None;
        std::weak_ptr<WebView> view;
        float startOffset = 0;
        double startDy = 0;
    };
    DragPull drag_;
    std::weak_ptr<ScrollView> wheelPull_;
    Point pointer_;  // where the pointer was last seen over the stage
    sigc::connection wheelEnd_;
};

}  // namespace kit::gtk
