#pragma once
// What a screen reader is told of a window: the controls and texts a user can
// hear and act on, each with its role, name and state, grouped by the views that
// hold them together (the tab strip, an alert, a sheet). The presenter shows this
// to the desktop's accessibility service; tests read it as a user would hear it.
#include <memory>
#include <string>
#include <vector>
#include "kit/graphics/geometry.h"

namespace kit {

class View;
class Window;

enum class AccessibilityRole {
    None,     // not read itself; its subviews may be
    Button,
    Tab,
    TabList,  // a container of tabs
    Text,     // a static text
    Heading,  // the title of what is shown
    Alert,    // a container: title, message and buttons
    Sheet,    // a container: a panel of choices over the screen
};

// Containers are read with what lies inside them; other roles hide their subviews.
bool isAccessibilityContainer(AccessibilityRole role);

struct AccessibilityElement {
    std::shared_ptr<View> view;
    AccessibilityRole role = AccessibilityRole::None;
    std::string label;
    bool selected = false;
    bool enabled = true;
    Rect frame;  // in window coordinates, cut to what shows
    std::vector<AccessibilityElement> children;  // containers only
};

// The window's elements, back to front. Hidden and transparent views and views
// cut away by their ancestors or the window are left out, texts without words
// too, and a visible modal view hides its earlier siblings and what they hold.
std::vector<AccessibilityElement> accessibilityElements(Window& window);

}  // namespace kit
