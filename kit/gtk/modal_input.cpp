/*
 * Routes the window's keys and the stage's mouse buttons through capture-phase controllers, so
 * they are judged before any child widget, web pages included, sees them. Escape taps the top
 * modal's cancel control, and Alt+Left taps the key window's shown back control. Other keys go on
 * only when no modal shows, or when the focus sits in a web widget inside the modal's view. The
 * primary button is denied, which leaves its presses to the widgets below. Every other button is
 * claimed and never reaches them; of those, only the back button does anything.
 */
#include "kit/gtk/modal_input.h"

#include "kit/ui/application.h"
#include "kit/ui/control.h"
#include "kit/ui/web_view.h"
#include "kit/ui/window.h"
#include "kit/web/webkit_web_engine.h"

namespace kit::gtk {
namespace {

// GDK's numbers of the mouse's back and forward buttons.
constexpr guint kBackButton = 8;

// A tap on the control, as a finger's would be.
bool tap(const std::shared_ptr<Control>& control) {
    // No control, a hidden one or a disabled one is not tapped and answers false, as a finger's
    // tap on it would do nothing.
    if (!control || control->isHidden() || !control->isEnabled()) return false;
    control->sendActionsForControlEvents(ControlEventTouchUpInside);
    return true;
}

bool goBack() {
    auto window = Application::shared().keyWindow();
    // While any modal shows, the back control is not tapped at all.
    if (!window || window->topModal()) return false;
    return tap(window->shownBackControl());
}

// Whether the focus is in a web view of the modal (the login screen's page).
bool focusInside(GtkWidget* toplevel, const std::shared_ptr<View>& modal) {
    GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(toplevel));
    if (!focus) return false;
    // Walks the modal's subtree depth-first with an explicit stack. A web view counts when the
    // focused widget is its engine's widget or lies inside it; views that give no WebKit engine
    // are skipped.
    std::vector<std::shared_ptr<View>> pending{modal};
    while (!pending.empty()) {
        auto view = pending.back();
        pending.pop_back();
        if (auto web = std::dynamic_pointer_cast<WebView>(view)) {
            auto* engine = WebKitWebEngine::from(web->engine());
            if (engine && (focus == engine->widget() || gtk_widget_is_ancestor(focus, engine->widget()))) return true;
        }
        for (const auto& sub : view->subviews()) pending.push_back(sub);
    }
    return false;
}

gboolean keyPressed(GtkEventControllerKey* keys, guint keyval, guint, GdkModifierType state, gpointer) {
    auto window = Application::shared().keyWindow();
    if (!window) return FALSE;
    auto modal = window->topModal();
    bool alt = state & GDK_ALT_MASK;
    if (keyval == GDK_KEY_Escape && modal) {
        tap(modal.modal->cancelControl());
        // Escape is consumed even when the cancel control cannot be tapped.
        return TRUE;
    }
    if (alt && (keyval == GDK_KEY_Left || keyval == GDK_KEY_KP_Left)) {
        goBack();
        return TRUE;  // never the page's own history
    }
    if (!modal) return FALSE;
    GtkWidget* toplevel = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(keys));
    // With a modal up, returning TRUE stops the key here, so views behind the modal never get it.
    return focusInside(toplevel, modal.view) ? FALSE : TRUE;
}

// Only the primary button taps and clicks; the back button goes back.
void buttonPressed(GtkGestureClick* click, int, double, double, gpointer) {
    guint button = gtk_gesture_single_get_current_button(GTK_GESTURE_SINGLE(click));
    if (button == GDK_BUTTON_PRIMARY) {
        gtk_gesture_set_state(GTK_GESTURE(click), GTK_EVENT_SEQUENCE_DENIED);
        return;
    }
    gtk_gesture_set_state(GTK_GESTURE(click), GTK_EVENT_SEQUENCE_CLAIMED);
    if (button == kBackButton) goBack();
}

}  // namespace

void watchModalInput(GtkWidget* window, GtkWidget* stage) {
    GtkEventController* keys = gtk_event_controller_key_new();
    gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
    g_signal_connect(keys, "key-pressed", G_CALLBACK(keyPressed), nullptr);
    gtk_widget_add_controller(window, keys);

    GtkGesture* buttons = gtk_gesture_click_new();
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(buttons), 0);  // every button
    gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(buttons), GTK_PHASE_CAPTURE);
    g_signal_connect(buttons, "pressed", G_CALLBACK(buttonPressed), nullptr);
    gtk_widget_add_controller(stage, GTK_EVENT_CONTROLLER(buttons));
}

}  // namespace kit::gtk
