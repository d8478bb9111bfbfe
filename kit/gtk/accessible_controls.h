#pragma once
// The model's accessibility elements (kit/ui/accessibility.h) shown to the
// desktop's screen readers. GTK 4.8 can only make widgets accessible, so each
// element gets one transparent widget at its frame that takes no pointer input
// and no keyboard focus: a button for what can be tapped (its activation taps
// the model's view), a plain widget for texts, and a container for the tab
// strip, an alert or a sheet, holding their elements' widgets. The widgets are
// kept from one sync to the next while their view and role stay, so a screen
// reader keeps its place.
#include <gtk/gtk.h>
#include <memory>
#include <vector>
#include "kit/foundation/glib_owner.h"
#include "kit/ui/accessibility.h"

namespace kit::gtk {

class AccessibleControls {
public:
    AccessibleControls();
    ~AccessibleControls();
    AccessibleControls(const AccessibleControls&) = delete;
    AccessibleControls& operator=(const AccessibleControls&) = delete;

    // A fixed container at the window's origin; the stage puts it above its layers.
    GtkWidget* widget() const { return root_.get(); }

    // Makes the widgets match the elements (window coordinates).
    void sync(const std::vector<AccessibilityElement>& elements);

    // The widget standing for the view's element, null when it has none (tests).
    GtkWidget* widgetFor(const View& view) const;

private:
    struct Proxy;
    static void syncLevel(std::vector<std::unique_ptr<Proxy>>& proxies,
                          const std::vector<AccessibilityElement>& elements, GtkFixed* parent, Point origin);
    GObjectOwner<GtkWidget> root_;
    std::vector<std::unique_ptr<Proxy>> proxies_;
};

}  // namespace kit::gtk
