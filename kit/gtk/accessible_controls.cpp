/*
 * Keeps a tree of invisible GTK widgets in step with a tree of accessibility elements so screen
 * readers can read and act on them. sync hands the top-level elements to syncLevel, which reuses a
 * Proxy whose role and live view still match, makes a new one otherwise, and has each Proxy push
 * only the changed label, state and frame to its widget. Container elements recurse, with the
 * proxy's own widget as the parent and the element's frame origin as the origin, so children sit
 * relative to their container. Proxies left unmatched are destroyed, which removes their widgets,
 * and widgetFor searches the whole tree.
 */
#include "kit/gtk/accessible_controls.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "kit/ui/view.h"

namespace kit::gtk {

namespace {

// Roles with no direct GTK counterpart, None included, fall back to the generic role.
GtkAccessibleRole gtkRole(AccessibilityRole role) {
    switch (role) {
    case AccessibilityRole::Button: return GTK_ACCESSIBLE_ROLE_BUTTON;
    case AccessibilityRole::Tab: return GTK_ACCESSIBLE_ROLE_TAB;
    case AccessibilityRole::TabList: return GTK_ACCESSIBLE_ROLE_TAB_LIST;
    case AccessibilityRole::Text: return GTK_ACCESSIBLE_ROLE_LABEL;
    case AccessibilityRole::Heading: return GTK_ACCESSIBLE_ROLE_HEADING;
    case AccessibilityRole::Alert: return GTK_ACCESSIBLE_ROLE_ALERT_DIALOG;
    case AccessibilityRole::Sheet: return GTK_ACCESSIBLE_ROLE_DIALOG;
    case AccessibilityRole::None: break;
    }
    return GTK_ACCESSIBLE_ROLE_GENERIC;
}

// Only these two roles get a button widget and a clicked handler; every other role gets a
// GtkFixed.
bool isActionable(AccessibilityRole role) {
    return role == AccessibilityRole::Button || role == AccessibilityRole::Tab;
}

// Seen by screen readers only: no pixels, no pointer, no keyboard focus.
void makeUnseen(GtkWidget* widget) {
    gtk_widget_set_opacity(widget, 0);
    gtk_widget_set_can_target(widget, false);
    gtk_widget_set_focusable(widget, false);
}

// Rounds to the nearest whole number, so 2.5 gives 3 and 2.4 gives 2.
int whole(float value) { return static_cast<int>(std::lround(value)); }

}  // namespace

struct AccessibleControls::Proxy {
    explicit Proxy(const AccessibilityElement& element)
        : view(element.view), role(element.role) {
        GType type = isActionable(role) ? GTK_TYPE_BUTTON : GTK_TYPE_FIXED;
        // ref_sink takes the new widget's floating reference, so the proxy keeps its own reference
        // whether or not a parent holds the widget.
        widget.reset(GTK_WIDGET(g_object_ref_sink(g_object_new(type, "accessible-role", gtkRole(role), nullptr))));
        makeUnseen(widget.get());
        // The handler receives this Proxy as its data and locks the weak view, doing nothing once
        // the view is gone; the destructor disconnects by the same pointer.
        if (isActionable(role))
            g_signal_connect(widget.get(), "clicked", G_CALLBACK(+[](GtkButton*, gpointer data) {
                                 // A screen reader's "click": the model hears a tap on the view.
                                 if (auto target = static_cast<Proxy*>(data)->view.lock()) target->accessibilityActivate();
                             }),
                             this);
    }
    // The body runs before the members are destroyed, and children go before widget, so child
    // widgets leave this widget while it still exists.
    ~Proxy() {
        g_signal_handlers_disconnect_by_data(widget.get(), this);
        if (GtkWidget* parent = gtk_widget_get_parent(widget.get())) gtk_fixed_remove(GTK_FIXED(parent), widget.get());
    }
    Proxy(const Proxy&) = delete;
    Proxy& operator=(const Proxy&) = delete;

    // Only a live view that is the same object, with the same role, matches. A proxy whose view
    // has expired never matches and is dropped at the next sync.
    bool stands(const AccessibilityElement& element) const {
        return element.role == role && !view.expired() && view.lock() == element.view;
    }

    // Name, state and place; GTK hears only what changed, as screen readers
    // announce every change they hear.
    void update(const AccessibilityElement& element, GtkFixed* parent, Point origin) {
        // placed is false until the first update, so every property is sent once even when it
        // equals the default.
        if (!placed || element.label != label) {
            label = element.label;
            gtk_accessible_update_property(GTK_ACCESSIBLE(widget.get()), GTK_ACCESSIBLE_PROPERTY_LABEL, label.c_str(), -1);
        }
        if (!placed || element.selected != selected) {
            selected = element.selected;
            // The cached value is kept for every role, but GTK only hears the selected state for
            // tabs.
            if (role == AccessibilityRole::Tab)
                gtk_accessible_update_state(GTK_ACCESSIBLE(widget.get()), GTK_ACCESSIBLE_STATE_SELECTED, selected, -1);
        }
        if (!placed || element.enabled != enabled) {
            enabled = element.enabled;
            gtk_widget_set_sensitive(widget.get(), enabled);
        }
        Rect f = element.frame;
        if (!placed || !(f == frame)) {
            frame = f;
            // The size is rounded and never less than 1x1, so a frame 0.4 wide asks for 1 pixel.
            gtk_widget_set_size_request(widget.get(), std::max(1, whole(f.width())), std::max(1, whole(f.height())));
        }
        // Frames are in window coordinates. Subtracting the parent's origin gives the place inside
        // the parent, so x 120 under a container at x 100 is placed at 20.
        double x = f.x() - origin.x, y = f.y() - origin.y;
        // A kept proxy may now belong to a different container; its widget is moved out of the old
        // parent before being put in the new one.
        if (gtk_widget_get_parent(widget.get()) != GTK_WIDGET(parent)) {
            if (GtkWidget* old = gtk_widget_get_parent(widget.get())) gtk_fixed_remove(GTK_FIXED(old), widget.get());
            gtk_fixed_put(parent, widget.get(), x, y);
        } else {
            gtk_fixed_move(parent, widget.get(), x, y);
        }
        placed = true;
    }

    std::weak_ptr<View> view;
    AccessibilityRole role;
    GObjectOwner<GtkWidget> widget;
    std::vector<std::unique_ptr<Proxy>> children;
    std::string label;
    bool selected = false, enabled = true, placed = false;
    Rect frame;
};

AccessibleControls::AccessibleControls() : root_(GTK_WIDGET(g_object_ref_sink(gtk_fixed_new()))) {
    makeUnseen(root_.get());
}

// Proxies are cleared first, so their widgets leave the root while it exists. The root is then
// detached from a fixed parent, or unparented from any other parent.
AccessibleControls::~AccessibleControls() {
    proxies_.clear();
    if (GtkWidget* parent = gtk_widget_get_parent(root_.get())) {
        if (GTK_IS_FIXED(parent)) gtk_fixed_remove(GTK_FIXED(parent), root_.get());
        else gtk_widget_unparent(root_.get());
    }
}

void AccessibleControls::sync(const std::vector<AccessibilityElement>& elements) {
    syncLevel(proxies_, elements, GTK_FIXED(root_.get()), {0, 0});
}

// Matches the elements to the proxies of the last sync under one parent widget:
// kept ones are updated, new ones made, the rest dropped; the widgets then
// follow the elements' order (back to front).
void AccessibleControls::syncLevel(std::vector<std::unique_ptr<Proxy>>& proxies,
                                   const std::vector<AccessibilityElement>& elements, GtkFixed* parent, Point origin) {
    // Each match is moved out of the old list, leaving a null slot that find_if skips, so no proxy
    // can stand for two elements.
    std::vector<std::unique_ptr<Proxy>> next;
    for (const auto& element : elements) {
        auto it = std::find_if(proxies.begin(), proxies.end(), [&](const auto& p) { return p && p->stands(element); });
        auto proxy = it != proxies.end() ? std::move(*it) : std::make_unique<Proxy>(element);
        proxy->update(element, parent, origin);
        if (isAccessibilityContainer(element.role))
            syncLevel(proxy->children, element.children, GTK_FIXED(proxy->widget.get()), element.frame.origin);
        next.push_back(std::move(proxy));
    }
    proxies = std::move(next);  // the proxies not kept take their widgets away
    // Widgets are reordered to match the element order. previous starts as null, so the first
    // widget goes to the front, and only widgets out of place are moved.
    GtkWidget* previous = nullptr;
    for (const auto& proxy : proxies) {
        if (gtk_widget_get_prev_sibling(proxy->widget.get()) != previous)
            gtk_widget_insert_after(proxy->widget.get(), GTK_WIDGET(parent), previous);
        previous = proxy->widget.get();
    }
}

// A manual stack walks every level depth-first and returns the first proxy whose live view is this
// object. It returns null when no proxy matches or the view has expired.
GtkWidget* AccessibleControls::widgetFor(const View& view) const {
    std::vector<const std::vector<std::unique_ptr<Proxy>>*> levels{&proxies_};
    while (!levels.empty()) {
        const auto* level = levels.back();
        levels.pop_back();
        for (const auto& proxy : *level) {
            if (proxy->view.lock().get() == &view) return proxy->widget.get();
            levels.push_back(&proxy->children);
        }
    }
    return nullptr;
}

}  // namespace kit::gtk
