#pragma once
// The view tree: frames in the superview's coordinates, bounds in the view's own,
// subviews in back-to-front order, a layout pass and a display pass into Cairo.
#include <cairo.h>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "kit/graphics/geometry.h"
#include "kit/ui/accessibility.h"
#include "kit/ui/touch.h"

namespace kit {

class Window;
class GestureRecognizer;
class ViewController;

// Which edges and sizes follow the superview when its size changes.
enum AutoresizingMask : unsigned {
    AutoresizingNone = 0,
    AutoresizingFlexibleLeftMargin = 1 << 0,
    AutoresizingFlexibleWidth = 1 << 1,
    AutoresizingFlexibleRightMargin = 1 << 2,
    AutoresizingFlexibleTopMargin = 1 << 3,
    AutoresizingFlexibleHeight = 1 << 4,
    AutoresizingFlexibleBottomMargin = 1 << 5,
};

// Applied about the view's centre: rotate, then translate.
struct Transform {
    float translationX = 0, translationY = 0;
    float rotation = 0;  // radians, clockwise on screen
    static Transform identity() { return {}; }
    static Transform translation(float x, float y) { return {x, y, 0}; }
    static Transform rotationBy(float radians) { return {0, 0, radians}; }
    bool isIdentity() const { return translationX == 0 && translationY == 0 && rotation == 0; }
    bool operator==(const Transform&) const = default;
};

class View : public std::enable_shared_from_this<View> {
public:
    View();
    explicit View(const Rect& frame);
    virtual ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // Geometry. The frame ignores the transform; bounds.origin shifts the subviews.
    Rect frame() const;
    virtual void setFrame(const Rect& frame);
    Rect bounds() const { return bounds_; }
    virtual void setBounds(const Rect& bounds);
    Point center() const;
    void setCenter(Point center);
    Transform transform() const { return transform_; }
    void setTransform(const Transform& transform);

    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    // This view or the first descendant (depth first, in subview order) with the tag.
    std::shared_ptr<View> viewWithTag(int tag);

    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden);
    float alpha() const { return alpha_; }
    void setAlpha(float alpha);
    Color backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(const Color& color);
    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
    bool clipsToBounds() const { return clipsToBounds_; }
    void setClipsToBounds(bool clips);
    unsigned autoresizingMask() const { return autoresizingMask_; }
    void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }
    bool autoresizesSubviews() const { return autoresizesSubviews_; }
    void setAutoresizesSubviews(bool on) { autoresizesSubviews_ = on; }

    // Hierarchy. Adding a view that has another superview moves it.
    const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
    std::shared_ptr<View> superview() const { return superview_.lock(); }
    void addSubview(const std::shared_ptr<View>& view);
    void insertSubview(const std::shared_ptr<View>& view, std::size_t index);
    void insertSubviewBelow(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling);
    void insertSubviewAbove(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling);
    void bringSubviewToFront(const std::shared_ptr<View>& view);
    void removeFromSuperview();
    bool isDescendantOf(const View& ancestor) const;
    // The window at the root of this view's tree, if any.
    Window* window();
    virtual void didMoveToSuperview() {}
    virtual void didMoveToWindow() {}

    // Coordinates (translations included, rotation ignored). `other` null: the window.
    Point convertPointTo(Point p, const View* other) const;
    Point convertPointFrom(Point p, const View* other) const;
    Rect convertRectTo(const Rect& r, const View* other) const;

    // Layout: setNeedsLayout runs layoutSubviews on a later loop turn;
    // layoutIfNeeded runs any pending pass now, for this view and its subviews.
    void setNeedsLayout();
    void layoutIfNeeded();
    bool needsLayout() const { return needsLayout_; }
    virtual void layoutSubviews() {}
    // The controller whose root view this is hears after each layout pass of it.
    void setLayoutListener(const std::weak_ptr<ViewController>& controller) { layoutListener_ = controller; }

    // Sizing.
    virtual Size sizeThatFits(Size size) const;
    virtual void sizeToFit();

    // Display: drawRect paints this view's own content in its bounds coordinates;
    // render paints the view and its visible subviews, at the view's frame origin.
    void setNeedsDisplay();
    bool needsDisplay() const { return needsDisplay_; }
    virtual void drawRect(cairo_t* cr, const Rect& rect);
    // Paints this view's subtree with the view's bounds at the context's origin.
    void renderContents(cairo_t* cr);

    // Touches, delivered by the window to the view under the touch. The base
    // passes them on to the superview, as an unhandled touch goes up the chain.
    virtual std::shared_ptr<View> hitTest(Point point);  // point in bounds coordinates
    virtual bool pointInside(Point point) const;
    // Where a tap may land for this view when it lands on no view at all (bounds
    // coordinates): the bounds, or more for small controls.
    virtual Rect tapArea() const { return bounds_; }
    virtual void touchesBegan(const Touch& touch);
    virtual void touchesMoved(const Touch& touch);
    virtual void touchesEnded(const Touch& touch);
    virtual void touchesCancelled(const Touch& touch);

    void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
    void removeGestureRecognizer(const GestureRecognizer& recognizer);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return recognizers_; }

    // Accessibility (accessibility.h): the role and name a screen reader gives the
    // view; each is the class's own unless set. Role None leaves the view unread.
    AccessibilityRole accessibilityRole() const;
    void setAccessibilityRole(AccessibilityRole role);
    std::string accessibilityLabel() const;
    void setAccessibilityLabel(const std::optional<std::string>& label);
    // A modal view (an alert, a sheet, a presented screen) hides its earlier
    // siblings from a screen reader, as it hides them from touches.
    bool accessibilityViewIsModal() const { return accessibilityModal_; }
    void setAccessibilityViewIsModal(bool modal);
    // A screen reader's activation: a tap on the view's centre, given to the view
    // whatever lies above it. False when the view is on no visible window.
    virtual bool accessibilityActivate();

    // Animations: `changes` sets the final values at once; `completion` (finished = true)
    // runs after `duration` seconds on the main loop, or at once for 0.
    static void animate(double duration, const std::function<void()>& changes,
                        const std::function<void(bool finished)>& completion = {});
    // Tests and headless runs: every animation finishes at once.
    static void setAnimationsImmediate(bool immediate);

protected:
    // Subclasses that cache drawing or layout hear here that their bounds size changed.
    virtual void boundsSizeDidChange(Size oldSize);
    void changed();  // tells the display observers that something visible moved
    virtual AccessibilityRole defaultAccessibilityRole() const { return AccessibilityRole::None; }
    virtual std::string defaultAccessibilityLabel() const { return {}; }

private:
    void resizeSubviews(Size oldSize);
    std::shared_ptr<View> nearestTapArea(Point point) const;
    void willRemoveSubview(View& view);
    void attach(const std::shared_ptr<View>& view, std::size_t index);
    void notifyMovedToWindow();

    Point origin_;  // the frame origin, kept exact
    Rect bounds_;
    Transform transform_;
    int tag_ = 0;
    bool hidden_ = false;
    float alpha_ = 1;
    Color backgroundColor_ = Color::clear();
    bool userInteractionEnabled_ = true;
    bool clipsToBounds_ = false;
    unsigned autoresizingMask_ = AutoresizingNone;
    bool autoresizesSubviews_ = true;
    bool needsLayout_ = false;
    bool layoutScheduled_ = false;
    bool needsDisplay_ = true;
    std::vector<std::shared_ptr<View>> subviews_;
    std::weak_ptr<View> superview_;
    std::weak_ptr<ViewController> layoutListener_;
    std::vector<std::shared_ptr<GestureRecognizer>> recognizers_;
    std::optional<AccessibilityRole> accessibilityRole_;
    std::optional<std::string> accessibilityLabel_;
    bool accessibilityModal_ = false;
};

// The presenter listens here to know when to redraw: every visible change of any
// view (frame, hidden, alpha, subviews, setNeedsDisplay...) calls the handlers.
namespace DisplaySignal {
using Token = int;
Token connect(std::function<void()> handler);
void disconnect(Token token);
void emit();
}  // namespace DisplaySignal

}  // namespace kit
