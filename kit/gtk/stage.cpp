#include "kit/gtk/stage.h"

#include <cmath>

#include "kit/ui/application.h"
#include "kit/ui/scroll_view.h"
#include "kit/ui/web_view.h"
#include "kit/ui/window.h"
#include "kit/web/webkit_web_engine.h"

namespace kit::gtk {

// One drawing layer. Every layer covers the whole stage; a layer claims the
// pointer only where the model has a view other than a web view, so the web
// widgets beneath get their own clicks and scrolling.
class Stage::Layer : public Gtk::DrawingArea {
public:
    Layer(Stage& stage, std::size_t index) : stage_(stage), index_(index) {
        set_draw_func([this](const Cairo::RefPtr<Cairo::Context>& cr, int, int) {
            stage_.scene_.paintLayer(cr->cobj(), index_);
        });
        auto drag = Gtk::GestureDrag::create();
        drag->signal_drag_begin().connect([this](double x, double y) {
            start_ = {static_cast<float>(x), static_cast<float>(y)};
            if (auto window = stage_.modelWindow()) window->beginTouch(start_);
        });
        drag->signal_drag_update().connect([this](double dx, double dy) {
            if (auto window = stage_.modelWindow()) window->moveTouch(at(dx, dy));
        });
        drag->signal_drag_end().connect([this](double dx, double dy) {
            if (auto window = stage_.modelWindow()) window->endTouch(at(dx, dy));
        });
        drag->signal_cancel().connect([this](Gdk::EventSequence*) {
            if (auto window = stage_.modelWindow()) window->cancelTouch();
        });
        add_controller(drag);

        auto wheel = Gtk::EventControllerScroll::create();
        wheel->set_flags(Gtk::EventControllerScroll::Flags::VERTICAL);
        // The slot lives inside the controller, so a plain pointer to it is safe.
        wheel->signal_scroll().connect(
            [this, controller = wheel.get()](double, double dy) { return scroll(*controller, dy); }, false);
        add_controller(wheel);
    }

protected:
    bool contains_vfunc(double x, double y) const override {
        return stage_.scene_.takesPoint({static_cast<float>(x), static_cast<float>(y)});
    }

private:
    Point at(double dx, double dy) const {
        return {start_.x + static_cast<float>(dx), start_.y + static_cast<float>(dy)};
    }

    // The wheel moves the model scroll view under the pointer.
    bool scroll(Gtk::EventControllerScroll& wheel, double dy) {
        auto window = stage_.modelWindow();
        double x = 0, y = 0;
        auto event = wheel.get_current_event();
        if (!window || !event || !event->get_position(x, y)) return false;
        for (auto view = window->hitTest({static_cast<float>(x), static_cast<float>(y)}); view;
             view = view->superview()) {
            if (auto scrollView = std::dynamic_pointer_cast<ScrollView>(view);
                scrollView && scrollView->isScrollEnabled()) {
                Point offset = scrollView->contentOffset();
                Point lowest = scrollView->minimumContentOffset(), highest = scrollView->maximumContentOffset();
                offset.y = std::clamp(offset.y + static_cast<float>(dy) * 40, lowest.y, std::max(lowest.y, highest.y));
                scrollView->setContentOffset(offset);
                return true;
            }
        }
        return false;
    }

    Stage& stage_;
    std::size_t index_;
    Point start_;
};

Stage::Stage() {
    displayToken_ = DisplaySignal::connect([this] { scheduleSync(); });
    watchPulls();
}

Stage::~Stage() {
    DisplaySignal::disconnect(displayToken_);
    pendingSync_.disconnect();
    wheelEnd_.disconnect();
    for (auto& [view, entry] : webWidgets_) {
        if (gtk_widget_get_parent(entry.widget.get()) == GTK_WIDGET(gobj()))
            gtk_fixed_remove(gobj(), entry.widget.get());
    }
}

std::shared_ptr<Window> Stage::modelWindow() const { return Application::shared().keyWindow(); }

// Changes come in bursts; one sync on the next idle turn covers them all.
void Stage::scheduleSync() {
    if (pendingSync_.connected()) return;
    pendingSync_ = Glib::signal_idle().connect([this] {
        sync();
        return false;
    });
}

void Stage::sync() {
    pendingSync_.disconnect();
    auto window = modelWindow();
    if (window) window->layoutIfNeeded();
    scene_ = LayeredScene(window);
    while (layers_.size() < scene_.layerCount()) {
        layers_.push_back(std::make_unique<Layer>(*this, layers_.size()));
        put(*layers_.back(), 0, 0);
    }
    while (layers_.size() > scene_.layerCount()) {
        remove(*layers_.back());
        layers_.pop_back();
    }
    Rect bounds = window ? window->bounds() : Rect();
    for (auto& layer : layers_)
        layer->set_size_request(static_cast<int>(bounds.width()), static_cast<int>(bounds.height()));
    placeWebWidgets();
    order();
    for (auto& layer : layers_) layer->queue_draw();
}

void Stage::placeWebWidgets() {
    std::map<const WebView*, bool> shown;
    for (const auto& placement : scene_.webViews()) {
        auto* engine = WebKitWebEngine::from(placement.view->engine());
        if (!engine) continue;  // a scripted engine has nothing to show
        auto& entry = webWidgets_[placement.view.get()];
        if (!entry.widget) {
            entry.view = placement.view;
            entry.widget = retain(engine->widget());
            gtk_fixed_put(gobj(), entry.widget.get(), 0, 0);
        }
        Rect f = placement.frame;
        gtk_widget_set_size_request(entry.widget.get(), static_cast<int>(f.width()), static_cast<int>(f.height()));
        gtk_widget_set_visible(entry.widget.get(), f.width() > 0 && f.height() > 0);
        shown[placement.view.get()] = true;
    }
    for (auto it = webWidgets_.begin(); it != webWidgets_.end();) {
        if (it->second.view.expired()) {
            // The page is gone: its widget goes with it.
            gtk_fixed_remove(gobj(), it->second.widget.get());
            it = webWidgets_.erase(it);
            continue;
        }
        if (!shown.count(it->first)) gtk_widget_set_visible(it->second.widget.get(), false);
        ++it;
    }
}

// Bottom to top: layer 0, web view 0, layer 1, web view 1, ...
// Places are set once every child has its place in the list.
void Stage::order() {
    GtkWidget* self = GTK_WIDGET(gobj());
    GtkWidget* previous = nullptr;
    auto follow = [&](GtkWidget* widget) {
        gtk_widget_insert_after(widget, self, previous);
        previous = widget;
    };
    for (std::size_t i = 0; i < layers_.size(); ++i) {
        follow(GTK_WIDGET(layers_[i]->gobj()));
        if (i < scene_.webViews().size()) {
            auto it = webWidgets_.find(scene_.webViews()[i].view.get());
            if (it != webWidgets_.end()) follow(it->second.widget.get());
        }
    }
    for (const auto& layer : layers_) move(*layer, 0, 0);
    for (const auto& placement : scene_.webViews()) {
        auto it = webWidgets_.find(placement.view.get());
        if (it != webWidgets_.end())
            gtk_fixed_move(gobj(), it->second.widget.get(), placement.frame.x(), placement.frame.y());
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
    auto drag = Gtk::GestureDrag::create();
    drag->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    drag->signal_drag_begin().connect([this, gesture = drag.get()](double x, double y) {
        drag_ = {};
        auto view = scene_.webViewAt({static_cast<float>(x), static_cast<float>(y)});
        if (!view || !WebKitWebEngine::from(view->engine()) || !view->scrollView()) {
            gesture->set_state(Gtk::EventSequenceState::DENIED);
            return;
        }
        drag_.mode = DragPull::Mode::Undecided;
        drag_.view = view;
    });
    drag->signal_drag_update().connect([this, gesture = drag.get()](double dx, double dy) {
        auto view = drag_.view.lock();
        auto scroll = view ? view->scrollView() : nullptr;
        if (!scroll) {
            drag_ = {};
            gesture->set_state(Gtk::EventSequenceState::DENIED);
            return;
        }
        if (drag_.mode == DragPull::Mode::Undecided) {
            if (std::hypot(dx, dy) <= ScrollView::dragThreshold) return;
            if (!pullBegins(view, dx, dy)) {
                drag_ = {};
                gesture->set_state(Gtk::EventSequenceState::DENIED);
                return;
            }
            gesture->set_state(Gtk::EventSequenceState::CLAIMED);
            drag_.mode = DragPull::Mode::Pulling;
            drag_.startOffset = scroll->contentOffset().y;
            drag_.startDy = dy;
            scroll->beginDragging();
        }
        if (drag_.mode != DragPull::Mode::Pulling) return;
        // The content follows the finger down, and back up as far as its top.
        float y = std::min(0.f, drag_.startOffset - static_cast<float>(dy - drag_.startDy));
        scroll->setContentOffset({scroll->contentOffset().x, y});
    });
    auto finish = [this] {
        auto view = drag_.view.lock();
        bool pulling = drag_.mode == DragPull::Mode::Pulling;
        drag_ = {};
        if (pulling && view && view->scrollView()) view->scrollView()->endDragging();
    };
    drag->signal_drag_end().connect([finish](double, double) { finish(); });
    drag->signal_cancel().connect([finish](Gdk::EventSequence*) { finish(); });
    add_controller(drag);

    auto wheel = Gtk::EventControllerScroll::create();
    wheel->set_flags(Gtk::EventControllerScroll::Flags::VERTICAL);
    wheel->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    wheel->signal_scroll().connect(
        [this, controller = wheel.get()](double, double dy) {
            // Wheel events need not carry a position: the pointer's last one stands in.
            double x = pointer_.x, y = pointer_.y, ex = 0, ey = 0;
            auto event = controller->get_current_event();
            if (event && event->get_position(ex, ey) && std::isfinite(ex) && std::isfinite(ey)) {
                x = ex;
                y = ey;
            }
            // Surface units are points already (touchpads); a wheel notch moves 40.
            bool wheelUnits = controller->get_unit() == Gdk::ScrollUnit::WHEEL;
            bool pulling = !wheelPull_.expired();
            wheelPull(x, y, dy, wheelUnits);
            return pulling || !wheelPull_.expired();
        },
        false);
    wheel->signal_scroll_end().connect([this] { endWheelPull(); });
    add_controller(wheel);

    auto motion = Gtk::EventControllerMotion::create();
    motion->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    auto track = [this](double x, double y) { pointer_ = {static_cast<float>(x), static_cast<float>(y)}; };
    motion->signal_enter().connect(track);
    motion->signal_motion().connect(track);
    add_controller(motion);
}

bool Stage::pullBegins(const std::shared_ptr<WebView>& view, double dx, double dy) const {
    if (std::fabs(dy) <= std::fabs(dx)) return false;
    auto* engine = WebKitWebEngine::from(view->engine());
    if (dy > 0) return engine && engine->isScrolledToTop();
    return view->scrollView()->contentOffset().y < 0;
}

void Stage::wheelPull(double x, double y, double dy, bool wheelUnits) {
    auto scroll = wheelPull_.lock();
    float step = static_cast<float>(wheelUnits ? dy * 40 : dy);
    if (!scroll) {
        wheelPull_.reset();
        if (step >= 0) return;
        auto view = scene_.webViewAt({static_cast<float>(x), static_cast<float>(y)});
        auto* engine = view ? WebKitWebEngine::from(view->engine()) : nullptr;
        if (!engine || !engine->isScrolledToTop() || !view->scrollView()) return;
        scroll = view->scrollView();
        wheelPull_ = scroll;
        scroll->beginDragging();
    }
    float offset = std::min(0.f, scroll->contentOffset().y + step);
    scroll->setContentOffset({scroll->contentOffset().x, offset});
    wheelEnd_.disconnect();
    if (offset >= 0) {
        endWheelPull();
        return;
    }
    // A wheel has no end of its own: a pause lets go.
    wheelEnd_ = Glib::signal_timeout().connect(
        [this] {
            endWheelPull();
            return false;
        },
        300);
}

void Stage::endWheelPull() {
    wheelEnd_.disconnect();
    auto scroll = wheelPull_.lock();
    wheelPull_.reset();
    if (scroll) scroll->endDragging();
}

}  // namespace kit::gtk
