/*
 * Mirrors the model's key window into a GtkFixed. On each display signal, an idle sync lays the
 * window out and rebuilds the LayeredScene. It keeps one drawing layer per scene layer, places
 * each WebKit page's widget at its frame, stacks layers and pages alternately and refreshes the
 * accessibility widget. Each layer paints its slice of the scene and takes only the points the
 * scene gives to model views; drags there become the window's touches, and wheel turns move the
 * model scroll view under the pointer. Capture-phase controllers on the fixed see drags and wheel
 * input over pages first and take over only a pull past a page's top.
 */
#include "kit/gtk/stage.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "kit/ui/application.h"
#include "kit/ui/scroll_view.h"
#include "kit/ui/web_view.h"
#include "kit/ui/window.h"
#include "kit/web/webkit_web_engine.h"

namespace kit::gtk {

// A drawing area that asks its owner which points it takes (GTK's `contains`).
struct LayerArea {
    // The parent instance must come first, so that casts between GtkWidget* and LayerArea* point
    // at the same object.
    GtkDrawingArea parent;
    // Set by the owning Layer; owner is cleared in its destructor, after which contains answers
    // false for every point.
    bool (*takes)(void* owner, double x, double y);
    void* owner;
};
struct LayerAreaClass {
    GtkDrawingAreaClass parent;
};

namespace {

// Registered once through the static's initialiser. The class initialiser replaces GTK's contains,
// so GTK's picking asks the owner instead of the widget's bounds.
GType layerAreaType() {
    static GType type = [] {
        return g_type_register_static_simple(
            GTK_TYPE_DRAWING_AREA, "KitStageLayer", sizeof(LayerAreaClass),
            [](gpointer klass, gpointer) {
                // When this answers false, GTK's picking passes over the widget, and the point
                // reaches whatever lies below it.
                GTK_WIDGET_CLASS(klass)->contains = [](GtkWidget* widget, double x, double y) -> gboolean {
                    auto* area = reinterpret_cast<LayerArea*>(widget);
                    return area->owner && area->takes(area->owner, x, y);
                };
            },
            sizeof(LayerArea), nullptr, G_TYPE_FLAG_FINAL);
    }();
    return type;
}

Point pointOf(double x, double y) { return {static_cast<float>(x), static_cast<float>(y)}; }

}  // namespace

// One drawing layer. Every layer covers the whole stage; a layer claims the
// pointer only where the model has a view other than a web view, so the web
// widgets beneath get their own clicks and scrolling.
class Stage::Layer {
public:
    // g_object_ref_sink takes the floating reference, so area_ owns a reference of its own besides
    // the one the fixed holds.
    Layer(Stage& stage, std::size_t index)
        : stage_(stage), index_(index), area_(GTK_WIDGET(g_object_ref_sink(g_object_new(layerAreaType(), nullptr)))) {
        auto* area = reinterpret_cast<LayerArea*>(area_.get());
        area->owner = this;
        area->takes = [](void* owner, double x, double y) {
            auto* layer = static_cast<Layer*>(owner);
            // Every layer asks the same scene and gets the same answer, so a point on a model view
            // goes to the highest layer, the one above every web widget.
            return layer->stage_.scene_.takesPoint(pointOf(x, y));
        };
        gtk_drawing_area_set_draw_func(
            GTK_DRAWING_AREA(area_.get()),
            [](GtkDrawingArea*, cairo_t* cr, int, int, gpointer data) {
                auto* layer = static_cast<Layer*>(data);
                // The index is fixed at construction. Layers are only added or removed at the end,
                // so the index always equals the layer's place in layers_.
                layer->stage_.scene_.paintLayer(cr, layer->index_);
            },
            this, nullptr);

        GtkGesture* drag = gtk_gesture_drag_new();
        g_signal_connect(drag, "drag-begin", G_CALLBACK(+[](GtkGestureDrag* gesture, double x, double y, gpointer data) {
                             auto* layer = static_cast<Layer*>(data);
                             // drag-update and drag-end report offsets from this start; at() adds
                             // them back.
                             layer->start_ = pointOf(x, y);
                             // A press that continues a double click begins no touch, and
                             // touching_ then makes this press's update and end do nothing.
                             layer->touching_ = !layer->stage_.continuesClick(GTK_GESTURE(gesture), x, y);
                             if (!layer->touching_) return;
                             if (auto window = layer->stage_.modelWindow()) window->beginTouch(layer->start_);
                         }),
                         this);
        g_signal_connect(drag, "drag-update", G_CALLBACK(+[](GtkGestureDrag*, double dx, double dy, gpointer data) {
                             auto* layer = static_cast<Layer*>(data);
                             if (!layer->touching_) return;
                             if (auto window = layer->stage_.modelWindow()) window->moveTouch(layer->at(dx, dy));
                         }),
                         this);
        g_signal_connect(drag, "drag-end", G_CALLBACK(+[](GtkGestureDrag*, double dx, double dy, gpointer data) {
                             auto* layer = static_cast<Layer*>(data);
                             // std::exchange clears the flag and tells whether a touch was begun,
                             // so each beginTouch gets exactly one endTouch or cancelTouch.
                             if (!std::exchange(layer->touching_, false)) return;
                             if (auto window = layer->stage_.modelWindow()) window->endTouch(layer->at(dx, dy));
                         }),
                         this);
        g_signal_connect(drag, "cancel", G_CALLBACK(+[](GtkGesture*, GdkEventSequence*, gpointer data) {
                             auto* layer = static_cast<Layer*>(data);
                             if (!std::exchange(layer->touching_, false)) return;
                             // Same pairing as drag-end: a cancel after the end, or of a press
                             // that began no touch, sends nothing.
                             if (auto window = layer->stage_.modelWindow()) window->cancelTouch();
                         }),
                         this);
        gtk_widget_add_controller(area_.get(), GTK_EVENT_CONTROLLER(drag));

        GtkEventController* wheel = gtk_event_controller_scroll_new(GTK_EVENT_CONTROLLER_SCROLL_VERTICAL);
        g_signal_connect(wheel, "scroll",
                         G_CALLBACK(+[](GtkEventControllerScroll* wheel, double, double dy, gpointer data) -> gboolean {
                             // Returning true stops the scroll event; false lets it go on to
                             // whatever lies below.
                             return static_cast<Layer*>(data)->scroll(wheel, dy);
                         }),
                         this);
        gtk_widget_add_controller(area_.get(), wheel);
        // Screen readers hear the model's controls (AccessibleControls), not the pictures of them.
        gtk_accessible_update_state(GTK_ACCESSIBLE(area_.get()), GTK_ACCESSIBLE_STATE_HIDDEN, true, -1);
    }

    ~Layer() {
        // GTK may still hold the widget a while: it must not call back into us.
        reinterpret_cast<LayerArea*>(area_.get())->owner = nullptr;
        // The draw function is cleared too, so a redraw GTK still queues does not reach a
        // destroyed Layer.
        gtk_drawing_area_set_draw_func(GTK_DRAWING_AREA(area_.get()), nullptr, nullptr, nullptr);
    }

    GtkWidget* widget() const { return area_.get(); }

private:
    Point at(double dx, double dy) const {
        // A start of (100, 200) with offsets (5, -30) gives (105, 170).
        return {start_.x + static_cast<float>(dx), start_.y + static_cast<float>(dy)};
    }

    // The wheel moves the model scroll view under the pointer.
    bool scroll(GtkEventControllerScroll* wheel, double dy) {
        auto window = stage_.modelWindow();
        double x = 0, y = 0;
        GdkEvent* event = gtk_event_controller_get_current_event(GTK_EVENT_CONTROLLER(wheel));
        if (!window || !event || !gdk_event_get_position(event, &x, &y)) return false;
        // Walks from the hit view up through its superviews; the innermost scroll view that has
        // scrolling enabled takes the wheel.
        for (auto view = window->hitTest(pointOf(x, y)); view; view = view->superview()) {
            if (auto scrollView = std::dynamic_pointer_cast<ScrollView>(view);
                scrollView && scrollView->isScrollEnabled()) {
                Point offset = scrollView->contentOffset();
                Point lowest = scrollView->minimumContentOffset(), highest = scrollView->maximumContentOffset();
                // One wheel notch (dy 1) moves 40 points: an offset of 100 with bounds 0 and 300
                // becomes 140. std::max keeps the upper bound from falling below the lower one, as
                // std::clamp requires, so content shorter than the view stays at its lowest
                // offset.
                offset.y = std::clamp(offset.y + static_cast<float>(dy) * 40, lowest.y, std::max(lowest.y, highest.y));
                scrollView->setContentOffset(offset);
                return true;
            }
        }
        // With no scroll view under the pointer, the event is left unhandled.
        return false;
    }

    Stage& stage_;
    std::size_t index_;
    GObjectOwner<GtkWidget> area_;
    Point start_;
    bool touching_ = false;  // this press began a touch of the model
};

// g_object_ref_sink makes fixed_ own its reference. The accessibility widget goes in first, and
// order() later stacks the layers and pages before it.
Stage::Stage() : fixed_(GTK_WIDGET(g_object_ref_sink(gtk_fixed_new()))) {
    gtk_fixed_put(fixedWidget(), accessible_.widget(), 0, 0);
    displayToken_ = DisplaySignal::connect([this] { scheduleSync(); });
    watchPulls();
}

Stage::~Stage() {
    // Disconnecting first stops new syncs from being scheduled. The idle and timeout sources carry
    // this as their data, so they are removed before the Stage goes.
    DisplaySignal::disconnect(displayToken_);
    if (pendingSync_) g_source_remove(pendingSync_);
    if (wheelEnd_) g_source_remove(wheelEnd_);
    for (GtkEventController* controller : controllers_) gtk_widget_remove_controller(fixed_.get(), controller);
    for (auto& [view, entry] : webWidgets_) {
        // A web widget is removed only while the fixed is still its parent.
        if (gtk_widget_get_parent(entry.widget.get()) == fixed_.get()) gtk_fixed_remove(fixedWidget(), entry.widget.get());
    }
    for (auto& layer : layers_) gtk_fixed_remove(fixedWidget(), layer->widget());
}

// The mouse's presses only: a finger has no double click.
bool Stage::continuesClick(GtkGesture* gesture, double x, double y) {
    // Touch presses return before clicks_ sees them, so a finger tap between two mouse clicks
    // leaves the click history unchanged.
    if (gtk_gesture_single_get_current_sequence(GTK_GESTURE_SINGLE(gesture))) return false;
    // These starting values hold only if the settings write nothing back; normally the desktop's
    // double-click time (ms) and distance (pixels) replace them.
    int time = 400, distance = 5;
    g_object_get(gtk_widget_get_settings(fixed_.get()), "gtk-double-click-time", &time, "gtk-double-click-distance",
                 &distance, nullptr);
    guint32 at = gtk_event_controller_get_current_event_time(GTK_EVENT_CONTROLLER(gesture));
    return clicks_.continuesClick({at, x, y}, static_cast<std::uint32_t>(time), distance);
}

// Null when there is no key window; every caller checks for that.
std::shared_ptr<Window> Stage::modelWindow() const { return Application::shared().keyWindow(); }

void Stage::addController(GtkEventController* controller) {
    gtk_widget_add_controller(fixed_.get(), controller);
    // Kept so that the destructor can remove these controllers from the fixed.
    controllers_.push_back(controller);
}

// Changes come in bursts; one sync on the next idle turn covers them all.
void Stage::scheduleSync() {
    // At most one idle source is pending at a time; further calls before it runs add nothing.
    if (pendingSync_) return;
    pendingSync_ = g_idle_add(
        [](gpointer data) -> gboolean {
            auto* stage = static_cast<Stage*>(data);
            // Cleared before sync(), which removes any source still recorded; this one ends by
            // returning G_SOURCE_REMOVE.
            stage->pendingSync_ = 0;
            stage->sync();
            return G_SOURCE_REMOVE;
        },
        this);
}

void Stage::sync() {
    // A direct call covers whatever was scheduled, so the scheduled sync is dropped.
    if (pendingSync_) g_source_remove(pendingSync_);
    pendingSync_ = 0;
    auto window = modelWindow();
    // Layout comes before the scene is built, so the frames the scene reads are current.
    if (window) window->layoutIfNeeded();
    scene_ = LayeredScene(window);
    // layerCount is the number of web views plus one: two web views need three layers. A new
    // layer's index is its place at the end.
    while (layers_.size() < scene_.layerCount()) {
        layers_.push_back(std::make_unique<Layer>(*this, layers_.size()));
        gtk_fixed_put(fixedWidget(), layers_.back()->widget(), 0, 0);
    }
    // Layers are dropped from the end only, so the remaining ones keep indices equal to their
    // places.
    while (layers_.size() > scene_.layerCount()) {
        gtk_fixed_remove(fixedWidget(), layers_.back()->widget());
        layers_.pop_back();
    }
    Rect bounds = window ? window->bounds() : Rect();
    // Every layer covers the whole window, which is 0 by 0 when there is no window.
    for (auto& layer : layers_)
        gtk_widget_set_size_request(layer->widget(), static_cast<int>(bounds.width()),
                                    static_cast<int>(bounds.height()));
    placeWebWidgets();
    order();
    // The layers are redrawn on every sync, because the model may have changed even when the layer
    // count did not.
    for (auto& layer : layers_) gtk_widget_queue_draw(layer->widget());
    accessible_.sync(window ? accessibilityElements(*window) : std::vector<AccessibilityElement>{});
}

void Stage::placeWebWidgets() {
    // Marks the web views of this sync's scene; any widget not marked is hidden below.
    std::map<const WebView*, bool> shown;
    for (const auto& placement : scene_.webViews()) {
        auto* engine = WebKitWebEngine::from(placement.view->engine());
        if (!engine) continue;  // a scripted engine has nothing to show
        // Entries are keyed by the view's address and hold it weakly, so an entry does not keep
        // its page alive.
        auto& entry = webWidgets_[placement.view.get()];
        if (!entry.widget) {
            entry.view = placement.view;
            entry.widget = retain(engine->widget());
            // A new widget goes in at the origin; order() moves it to its frame.
            gtk_fixed_put(fixedWidget(), entry.widget.get(), 0, 0);
        }
        Rect f = placement.frame;
        gtk_widget_set_size_request(entry.widget.get(), static_cast<int>(f.width()), static_cast<int>(f.height()));
        // An empty frame, such as a page cut away entirely by its ancestors, hides the widget
        // instead of giving it a size of zero.
        gtk_widget_set_visible(entry.widget.get(), f.width() > 0 && f.height() > 0);
        shown[placement.view.get()] = true;
    }
    for (auto it = webWidgets_.begin(); it != webWidgets_.end();) {
        // Once the view is gone, its widget is taken out of the fixed and the entry is erased.
        if (it->second.view.expired()) {
            // The page is gone: its widget goes with it.
            gtk_fixed_remove(fixedWidget(), it->second.widget.get());
            it = webWidgets_.erase(it);
            continue;
        }
        // A page that still exists but is not in this scene is hidden and kept for a later sync.
        if (!shown.count(it->first)) gtk_widget_set_visible(it->second.widget.get(), false);
        ++it;
    }
}

// Bottom to top: layer 0, web view 0, layer 1, web view 1, ...
// Places are set once every child has its place in the list.
void Stage::order() {
    // gtk_widget_insert_after with a null sibling puts the widget first. The chain therefore
    // starts at the bottom, and children left out of it (the accessibility widget, hidden pages)
    // end up above.
    GtkWidget* previous = nullptr;
    auto follow = [&](GtkWidget* widget) {
        gtk_widget_insert_after(widget, fixed_.get(), previous);
        previous = widget;
    };
    for (std::size_t i = 0; i < layers_.size(); ++i) {
        follow(layers_[i]->widget());
        // There is one more layer than web views, so the last layer has no page after it.
        if (i < scene_.webViews().size()) {
            auto it = webWidgets_.find(scene_.webViews()[i].view.get());
            // Web views without a widget (no WebKit engine) are skipped, and the layers still
            // alternate around the pages that do have one.
            if (it != webWidgets_.end()) follow(it->second.widget.get());
        }
    }
    for (const auto& layer : layers_) gtk_fixed_move(fixedWidget(), layer->widget(), 0, 0);
    for (const auto& placement : scene_.webViews()) {
        auto it = webWidgets_.find(placement.view.get());
        if (it != webWidgets_.end())
            gtk_fixed_move(fixedWidget(), it->second.widget.get(), placement.frame.x(), placement.frame.y());
    }
}

// The stage sees pointer, touch and wheel input before the web widgets (capture
// phase). A vertical drag that starts on a page showing its top and goes down
// (or, with the room at the top open, goes up) is claimed: the widget hears no
// more of it, and it drags the model's scroll view as a finger would, so the
// refresh indicator inside it works as on a phone. Any other drag is let go at
// once and the page handles it as before. The wheel and the touchpad do the same
// with scrolling past the top; the pull ends when the touchpad's scroll ends,
// or after a pause of the wheel.
void Stage::watchPulls() {
    GtkGesture* drag = gtk_gesture_drag_new();
    gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(drag), GTK_PHASE_CAPTURE);
    g_signal_connect(drag, "drag-begin", G_CALLBACK(+[](GtkGestureDrag* gesture, double x, double y, gpointer data) {
                         auto* stage = static_cast<Stage*>(data);
                         // Each drag starts from a cleared state.
                         stage->drag_ = {};
                         auto view = stage->scene_.webViewAt(pointOf(x, y));
                         if (!view || !WebKitWebEngine::from(view->engine()) || !view->scrollView()) {
                             // Denied at once, so the page gets this drag untouched when it is not
                             // a WebKit page with a scroll view.
                             gtk_gesture_set_state(GTK_GESTURE(gesture), GTK_EVENT_SEQUENCE_DENIED);
                             return;
                         }
                         // The drag stays undecided, and unclaimed, until it passes the drag
                         // threshold.
                         stage->drag_.mode = DragPull::Mode::Undecided;
                         stage->drag_.view = view;
                     }),
                     this);
    g_signal_connect(drag, "drag-update", G_CALLBACK(+[](GtkGestureDrag* gesture, double dx, double dy, gpointer data) {
                         static_cast<Stage*>(data)->pullUpdate(GTK_GESTURE(gesture), dx, dy);
                     }),
                     this);
    g_signal_connect(drag, "drag-end", G_CALLBACK(+[](GtkGestureDrag*, double, double, gpointer data) {
                         static_cast<Stage*>(data)->pullEnd();
                     }),
                     this);
    g_signal_connect(drag, "cancel", G_CALLBACK(+[](GtkGesture*, GdkEventSequence*, gpointer data) {
                         static_cast<Stage*>(data)->pullEnd();
                     }),
                     this);
    addController(GTK_EVENT_CONTROLLER(drag));

    GtkEventController* wheel = gtk_event_controller_scroll_new(GTK_EVENT_CONTROLLER_SCROLL_VERTICAL);
    gtk_event_controller_set_propagation_phase(wheel, GTK_PHASE_CAPTURE);
    g_signal_connect(wheel, "scroll",
                     G_CALLBACK(+[](GtkEventControllerScroll* wheel, double, double dy, gpointer data) -> gboolean {
                         return static_cast<Stage*>(data)->wheelScroll(wheel, dy);
                     }),
                     this);
    g_signal_connect(wheel, "scroll-end", G_CALLBACK(+[](GtkEventControllerScroll*, gpointer data) {
                         static_cast<Stage*>(data)->endWheelPull();
                     }),
                     this);
    addController(wheel);

    GtkEventController* motion = gtk_event_controller_motion_new();
    gtk_event_controller_set_propagation_phase(motion, GTK_PHASE_CAPTURE);
    auto track = +[](GtkEventControllerMotion*, double x, double y, gpointer data) {
        // Remembered for wheel events that carry no position of their own.
        static_cast<Stage*>(data)->pointer_ = pointOf(x, y);
    };
    g_signal_connect(motion, "enter", G_CALLBACK(track), this);
    g_signal_connect(motion, "motion", G_CALLBACK(track), this);
    addController(motion);
}

void Stage::pullUpdate(GtkGesture* gesture, double dx, double dy) {
    auto view = drag_.view.lock();
    auto scroll = view ? view->scrollView() : nullptr;
    // The web view or its scroll view may go away during the drag; the drag is then given up and
    // left to the page.
    if (!scroll) {
        drag_ = {};
        gtk_gesture_set_state(gesture, GTK_EVENT_SEQUENCE_DENIED);
        return;
    }
    if (drag_.mode == DragPull::Mode::Undecided) {
        // Within the threshold nothing is decided yet, and the page still receives the events.
        if (std::hypot(dx, dy) <= ScrollView::dragThreshold) return;
        if (!pullBegins(view, dx, dy)) {
            drag_ = {};
            // A drag that is not a pull is denied, and the page handles the rest of it.
            gtk_gesture_set_state(gesture, GTK_EVENT_SEQUENCE_DENIED);
            return;
        }
        gtk_gesture_set_state(gesture, GTK_EVENT_SEQUENCE_CLAIMED);
        drag_.mode = DragPull::Mode::Pulling;
        drag_.startOffset = scroll->contentOffset().y;
        // The offset and dy at the moment of the claim, so that the distance travelled within the
        // threshold does not make the content jump.
        drag_.startDy = dy;
        scroll->beginDragging();
    }
    if (drag_.mode != DragPull::Mode::Pulling) return;
    // The content follows the finger down, and back up as far as its top.
    float y = std::min(0.f, drag_.startOffset - static_cast<float>(dy - drag_.startDy));
    scroll->setContentOffset({scroll->contentOffset().x, y});
}

void Stage::pullEnd() {
    auto view = drag_.view.lock();
    bool pulling = drag_.mode == DragPull::Mode::Pulling;
    drag_ = {};
    // endDragging is sent only for a claimed pull, matching the one beginDragging.
    if (pulling && view && view->scrollView()) view->scrollView()->endDragging();
}

bool Stage::wheelScroll(GtkEventControllerScroll* wheel, double dy) {
    // Wheel events need not carry a position: the pointer's last one stands in.
    double x = pointer_.x, y = pointer_.y, ex = 0, ey = 0;
    GdkEvent* event = gtk_event_controller_get_current_event(GTK_EVENT_CONTROLLER(wheel));
    // The position is used only when the event has one and it is finite.
    if (event && gdk_event_get_position(event, &ex, &ey) && std::isfinite(ex) && std::isfinite(ey)) {
        x = ex;
        y = ey;
    }
    // Surface units are points already (touchpads); a wheel notch moves 40.
    bool wheelUnits = gtk_event_controller_scroll_get_unit(wheel) == GDK_SCROLL_UNIT_WHEEL;
    bool pulling = !wheelPull_.expired();
    wheelPull(x, y, dy, wheelUnits);
    // True when a pull was running before this event or is running after it, so the event that
    // ends a pull is still kept from the page.
    return pulling || !wheelPull_.expired();
}

bool Stage::pullBegins(const std::shared_ptr<WebView>& view, double dx, double dy) const {
    // Drags that are as wide as they are tall, or wider, are never pulls.
    if (std::fabs(dy) <= std::fabs(dx)) return false;
    auto* engine = WebKitWebEngine::from(view->engine());
    if (dy > 0) return engine && engine->isScrolledToTop();
    // An upward drag becomes a pull only while the room at the top is open, that is, while the
    // offset is below zero.
    return view->scrollView()->contentOffset().y < 0;
}

void Stage::wheelPull(double x, double y, double dy, bool wheelUnits) {
    auto scroll = wheelPull_.lock();
    // A wheel notch of dy -1 gives a step of -40 points; touchpad deltas are used as they are.
    float step = static_cast<float>(wheelUnits ? dy * 40 : dy);
    if (!scroll) {
        wheelPull_.reset();
        // Without a running pull, only scrolling up, a negative step, can start one, and only over
        // a WebKit page that shows its top.
        if (step >= 0) return;
        auto view = scene_.webViewAt(pointOf(x, y));
        auto* engine = view ? WebKitWebEngine::from(view->engine()) : nullptr;
        if (!engine || !engine->isScrolledToTop() || !view->scrollView()) return;
        scroll = view->scrollView();
        wheelPull_ = scroll;
        scroll->beginDragging();
    }
    // The offset is capped at 0, so scrolling down only closes the room at the top. From -40, a
    // step of 60 gives 0, and that ends the pull.
    float offset = std::min(0.f, scroll->contentOffset().y + step);
    scroll->setContentOffset({scroll->contentOffset().x, offset});
    // Each event restarts the 300 ms pause.
    if (wheelEnd_) g_source_remove(wheelEnd_);
    wheelEnd_ = 0;
    if (offset >= 0) {
        endWheelPull();
        return;
    }
    // A wheel has no end of its own: a pause lets go.
    wheelEnd_ = g_timeout_add(
        300,
        [](gpointer data) -> gboolean {
            auto* stage = static_cast<Stage*>(data);
            stage->wheelEnd_ = 0;
            stage->endWheelPull();
            return G_SOURCE_REMOVE;
        },
        this);
}

void Stage::endWheelPull() {
    // This runs from the timer, from the touchpad's scroll-end and from wheelPull, and it is
    // harmless when no pull is running.
    if (wheelEnd_) g_source_remove(wheelEnd_);
    wheelEnd_ = 0;
    auto scroll = wheelPull_.lock();
    wheelPull_.reset();
    // endDragging is sent only when a pull ran, matching its beginDragging.
    if (scroll) scroll->endDragging();
}

}  // namespace kit::gtk
