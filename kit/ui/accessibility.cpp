/*
 * Keeps each view's accessibility role, label and modality, falling back to the view's defaults
 * when none is set. accessibilityElements walks the window's view tree from the window down. On
 * the way it cuts each frame to what its ancestors let show and skips hidden and nearly
 * transparent views. Views with role None are flattened into their parent's level, while container
 * roles nest what they hold. A visible modal subview hides its earlier siblings.
 */
#include "kit/ui/accessibility.h"

#include <algorithm>
#include "kit/ui/control.h"
#include "kit/ui/view.h"
#include "kit/ui/window.h"

namespace kit {

bool isAccessibilityContainer(AccessibilityRole role) {
    // Only these three roles gather their subviews as children; every other role hides them.
    return role == AccessibilityRole::TabList || role == AccessibilityRole::Alert || role == AccessibilityRole::Sheet;
}

// The view's own settings --------------------------------------------------------

AccessibilityRole View::accessibilityRole() const { return accessibilityRole_.value_or(defaultAccessibilityRole()); }

void View::setAccessibilityRole(AccessibilityRole role) {
    accessibilityRole_ = role;
    // changed() is called after each setter so whatever watches the view learns that its
    // accessibility data moved.
    changed();
}

std::string View::accessibilityLabel() const {
    // An explicitly set empty label overrides the default; only nullopt falls back to it.
    return accessibilityLabel_ ? *accessibilityLabel_ : defaultAccessibilityLabel();
}

void View::setAccessibilityLabel(const std::optional<std::string>& label) {
    accessibilityLabel_ = label;
    changed();
}

void View::setAccessibilityViewIsModal(bool modal) {
    accessibilityModal_ = modal;
    changed();
}

// Activation is a tap routed through the view's window, so it fails when the view is not in a
// visible window.
bool View::accessibilityActivate() {
    Window* window = this->window();
    if (!window || window->isHidden()) return false;
    window->tapView(shared_from_this());
    return true;
}

// The window's elements -----------------------------------------------------------

namespace {

Rect intersection(const Rect& a, const Rect& b) {
    float x0 = std::max(a.minX(), b.minX()), y0 = std::max(a.minY(), b.minY());
    float x1 = std::min(a.maxX(), b.maxX()), y1 = std::min(a.maxY(), b.maxY());
    // Rects that only touch count as no overlap; a spanning 0 to 10 and b spanning 5 to 20 give
    // width 5.
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

// A view with alpha below 0.01 counts as invisible, and so does everything under it.
bool shows(const View& view) { return !view.isHidden() && view.alpha() >= 0.01f; }

// `clip`: what the ancestors let show, in window coordinates.
void collect(const View& parent, const Rect& clip, std::vector<AccessibilityElement>& out) {
    const auto& subviews = parent.subviews();
    // The search runs from the back, so the frontmost visible modal subview is the one that wins.
    auto modal = std::find_if(subviews.rbegin(), subviews.rend(),
                              [](const auto& v) { return shows(*v) && v->accessibilityViewIsModal(); });
    // prev(modal.base()) is the modal itself in forward order; for subviews [a, b, m, c] with m
    // modal, the walk visits m and c.
    auto first = modal == subviews.rend() ? subviews.begin() : std::prev(modal.base());
    for (auto it = first; it != subviews.end(); ++it) {
        const auto& view = *it;
        if (!shows(*view)) continue;
        Rect shown = intersection(view->convertRectTo(view->bounds(), nullptr), clip);
        // Subviews are cut by this view only when it clips; otherwise they inherit the ancestors'
        // clip.
        Rect inner = view->clipsToBounds() ? shown : clip;
        AccessibilityRole role = view->accessibilityRole();
        if (role == AccessibilityRole::None) {
            // A None view's readable subviews land in the same list as the view's siblings, not
            // under it.
            collect(*view, inner, out);
            continue;
        }
        AccessibilityElement element;
        element.view = view;
        element.role = role;
        element.label = view->accessibilityLabel();
        element.frame = shown;
        // Only controls report selection and enablement; other views keep the defaults, not
        // selected and enabled.
        if (auto* control = dynamic_cast<const Control*>(view.get())) {
            element.selected = control->isSelected();
            element.enabled = control->isEnabled();
        }
        if (isAccessibilityContainer(role)) {
            collect(*view, inner, element.children);
            // A container is kept when it holds something or shows any area.
            if (element.children.empty() && shown.isEmpty()) continue;
        } else {
            if (shown.isEmpty()) continue;
            bool isText = role == AccessibilityRole::Text || role == AccessibilityRole::Heading;
            // Text and headings without words are skipped even when they are visible.
            if (isText && element.label.empty()) continue;
        }
        out.push_back(std::move(element));
    }
}

}  // namespace

std::vector<AccessibilityElement> accessibilityElements(Window& window) {
    std::vector<AccessibilityElement> elements;
    // A hidden window yields no elements at all.
    if (!window.isHidden()) collect(window, window.bounds(), elements);
    return elements;
}

}  // namespace kit
