#pragma once
// Keys and mouse buttons as a phone's input: keys reach only the topmost modal
// (an alert, the share panel, the picker, the login screen), Escape taps its
// cancel, Alt+Left and the mouse's back button tap the shown back button, and only
// the primary button (and touch) taps; the other buttons do nothing at all.
#include <gtk/gtk.h>

namespace kit::gtk {

// Watches the keys of `window` and the buttons over `stage`, before their children.
void watchModalInput(GtkWidget* window, GtkWidget* stage);

}  // namespace kit::gtk
