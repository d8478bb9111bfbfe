/*
 * Builds, lays out, draws and animates a modal alert. The panel covers the whole window with a dim
 * layer and centres a shadowed PanelView box that holds the title, a scrolling message and the
 * buttons. present attaches the panel to the overlay window and then takes one of two paths. For a
 * fade it adds the box at once. For a bounce it keeps the box out of the view tree while a timer
 * redraws it scaled by boxScale, and adds it when the bounce ends. Taps reach the subclass's
 * buttonTapped by button index. close hides the panel and removes it from its superview after the
 * animation delay.
 */
#include "kit/ui/alert_panel.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

#include "kit/graphics/image_context.h"
#include "kit/ui/application.h"
#include "kit/ui/window.h"

namespace kit {
namespace {

constexpr float kBoxWidth = 270;
constexpr float kMargin = 20;  // at least this much window around the box
constexpr float kPadding = 15;
constexpr float kLineGap = 8;
constexpr float kButtonHeight = 40;
constexpr float kButtonGap = 10;
constexpr double kBounceSeconds = 0.5;
constexpr double kFadeSeconds = 0.2;
constexpr double kFrameSeconds = 1.0 / 60;

double now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

float lerp(float a, float b, double t) { return a + static_cast<float>((b - a) * t); }

}  // namespace

void addRoundedRect(cairo_t* cr, const Rect& r, float radius) {
    // The radius is clamped to half the shorter side, so a 10×4 rect asked for radius 8 gets 2 and
    // its ends become semicircles.
    double rad = std::clamp<double>(radius, 0, std::min(r.width(), r.height()) / 2);
    constexpr double q = std::numbers::pi / 2;
    cairo_new_sub_path(cr);
    // Quarter arcs run clockwise in y-down space from the top-right corner. Each cairo_arc joins
    // the previous arc's end with a straight line, which draws the edges.
    cairo_arc(cr, r.maxX() - rad, r.minY() + rad, rad, -q, 0);
    cairo_arc(cr, r.maxX() - rad, r.maxY() - rad, rad, 0, q);
    cairo_arc(cr, r.minX() + rad, r.maxY() - rad, rad, q, 2 * q);
    cairo_arc(cr, r.minX() + rad, r.minY() + rad, rad, 2 * q, 3 * q);
    cairo_close_path(cr);
}

ImagePtr roundedImage(Color color, float radius) {
    // Two corners plus 2 points to stretch: radius 4 gives a 10×10 image whose 4-point caps leave
    // the middle 2 points to stretch.
    float side = 2 * radius + 2;
    ImageContext context({side, side}, 2);
    context.context().draw([&](cairo_t* cr) {
        addRoundedRect(cr, Rect(0, 0, side, side), radius);
        cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
        cairo_fill(cr);
    });
    ImagePtr image = context.image();
    return image ? image->resizable({radius, radius, radius, radius}) : nullptr;
}

std::shared_ptr<Window> overlayWindow() {
    Application& app = Application::shared();
    if (auto key = app.keyWindow()) return key;
    return app.windows().empty() ? nullptr : app.windows().back();
}

// PanelView

PanelView::PanelView(Color fill) : fill_(fill) {}

void PanelView::setCornerRadius(float radius) {
    cornerRadius_ = radius;
    setNeedsDisplay();
}

void PanelView::setShadowRadius(float radius) {
    shadowRadius_ = radius;
    setNeedsDisplay();
}

void PanelView::setFillColor(const Color& color) {
    fill_ = color;
    setNeedsDisplay();
}

void PanelView::drawRect(cairo_t* cr, const Rect&) {
    Rect b = bounds();
    cairo_save(cr);
    // The shadow: rings that fade outwards, as far as the shadow radius reaches.
    int rings = static_cast<int>(std::ceil(shadowRadius_));
    // Rings are drawn from the outside in, each grown by i points and moved 2 points down.
    // Overlapping rings add up their alpha towards the box. With shadowRadius 8, ring 8 has fade
    // 1/9 and alpha ≈ 0.0008, and ring 1 has fade 8/9 and alpha ≈ 0.049. A radius of 0 draws no
    // rings, so the division by rings never runs.
    for (int i = rings; i > 0; --i) {
        float grow = static_cast<float>(i);
        addRoundedRect(cr, Rect(b.x() - grow, b.y() - grow + 2, b.width() + 2 * grow, b.height() + 2 * grow),
                       cornerRadius_ + grow);
        double fade = 1.0 - static_cast<double>(i) / (rings + 1);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.5 * fade * fade / rings);
        cairo_fill(cr);
    }
    addRoundedRect(cr, b, cornerRadius_);
    cairo_set_source_rgba(cr, fill_.red, fill_.green, fill_.blue, fill_.alpha);
    cairo_fill(cr);
    cairo_restore(cr);
}

// AlertPanel

std::string AlertPanel::defaultAccessibilityLabel() const {
    // An empty title counts as no title, so the label falls back to the message, or to an empty
    // string when both are absent.
    auto text = title().value_or("");
    return text.empty() ? message().value_or("") : text;
}

AlertPanel::AlertPanel(const std::optional<std::string>& title, const std::optional<std::string>& message)
    : box_(std::make_shared<PanelView>()), titleLabel_(std::make_shared<Label>()),
      messageLabel_(std::make_shared<Label>()), messageScroll_(std::make_shared<ScrollView>()) {
    setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    setAccessibilityViewIsModal(true);
    for (const auto& label : {titleLabel_, messageLabel_}) {
        label->setNumberOfLines(0);
        label->setLineBreakMode(LineBreak::WordWrap);
        label->setTextAlignment(TextAlignment::Center);
    }
    messageScroll_->setClipsToBounds(true);
    messageScroll_->setShowsHorizontalScrollIndicator(false);
    messageScroll_->addSubview(messageLabel_);
    box_->addSubview(titleLabel_);
    box_->addSubview(messageScroll_);
    titleLabel_->setFont(Font::boldSystemFont(17));
    titleLabel_->setTextColor(Color::white(0));
    titleLabel_->setText(title);
    messageLabel_->setFont(Font::systemFont(14));
    messageLabel_->setTextColor(Color::white(0.3f));
    messageLabel_->setText(message);
}

AlertPanel::~AlertPanel() {
    if (ticker_) ticker_->invalidate();
}

std::string AlertPanel::buttonTitleAtIndex(int index) const {
    if (index < 0 || index >= numberOfButtons()) return {};
    return buttons_[index]->titleForState(ControlStateNormal).value_or("");
}

int AlertPanel::addPanelButton(const std::string& title, bool cancelLook) {
    auto button = std::make_shared<Button>();
    button->setTitle(title);
    button->setTitleFont(Font::systemFont(16));
    if (cancelLook) {
        button->setBackgroundImage(roundedImage(Color::white(0.55f), 4));
        button->setBackgroundImage(roundedImage(Color::white(0.45f), 4), ControlStateHighlighted);
        button->setTitleColor(Color::white(1));
    } else {
        button->setBackgroundImage(roundedImage(Color::white(0.93f), 4));
        button->setBackgroundImage(roundedImage(Color::white(0.82f), 4), ControlStateHighlighted);
        button->setTitleColor(Color::white(0.25f));
    }
    // The index is taken before the push, so the first button gets 0 and it matches the subclass's
    // parallel arrays.
    int index = numberOfButtons();
    // The button lives inside this panel, so it never runs after the panel is gone.
    button->addTarget(ControlEventTouchUpInside, [this, index] {
        // Taps are dropped once close has started or while the box is still bouncing.
        if (visible_ && !transitioning_) buttonTapped(index);
    });
    buttons_.push_back(button);
    box_->addSubview(button);
    setNeedsLayout();
    return index;
}

void AlertPanel::setButtonFont(const Font& font) {
    for (auto& button : buttons_) button->setTitleFont(font);
}

Rect AlertPanel::buttonFrameInWindow(int index) const {
    if (index < 0 || index >= numberOfButtons()) return {};
    // Through the box's frame, which holds also while the box is drawn apart.
    Rect inBox = buttons_[index]->frame();
    Point origin = convertPointTo({box_->frame().x() + inBox.x(), box_->frame().y() + inBox.y()}, nullptr);
    return {origin, inBox.size};
}

void AlertPanel::layoutSubviews() { layoutBox(); }

std::shared_ptr<Control> AlertPanel::cancelControl() const {
    int index = cancelIndex();
    return index >= 0 && index < numberOfButtons() ? buttons_[index] : nullptr;
}

// The box always fits the window: when title and message are too tall, the
// message scrolls inside the box (the title keeps at most a third of the room
// left), so the buttons stay on screen.
void AlertPanel::layoutBox() {
    Rect area = bounds();
    // Narrow windows shrink the box to keep the margins: a 280-wide window gives width 240 and
    // inner width 210.
    float width = std::min(kBoxWidth, area.width() - 2 * kMargin);
    float inner = width - 2 * kPadding;
    auto shown = [](const std::shared_ptr<Label>& label) { return label->text() && !label->text()->empty(); };
    bool hasTitle = shown(titleLabel_), hasMessage = shown(messageLabel_);
    float titleHeight = hasTitle ? titleLabel_->sizeThatFits({inner, kUnlimited}).height : 0;
    float messageHeight = hasMessage ? messageLabel_->sizeThatFits({inner, kUnlimited}).height : 0;

    float buttonsHeight = 0;
    if (!buttons_.empty()) {
        // Exactly two buttons share one row; any other count stacks them. Three buttons need 15 +
        // 3·40 + 2·10 = 155.
        std::size_t rows = buttons_.size() == 2 ? 1 : buttons_.size();
        buttonsHeight = kPadding + rows * kButtonHeight + (rows - 1) * kButtonGap;
    }
    float fixed = 2 * kPadding + buttonsHeight + (hasTitle && hasMessage ? kLineGap : 0);
    float room = std::max(0.f, area.height() - 2 * kMargin - fixed);
    float titleShown = titleHeight, messageShown = messageHeight;
    if (titleHeight + messageHeight > room) {
        // The title keeps its full height if that fits. Otherwise it gets what the message leaves,
        // but at least a third of the room. With room 300, title 150 and message 400, the title
        // gets min(150, max(100, −100)) = 100 and the message scrolls in 200.
        titleShown = std::floor(std::min(titleHeight, std::max(room / 3, room - messageHeight)));
        messageShown = std::max(0.f, room - titleShown);
    }

    float y = kPadding;
    titleLabel_->setHidden(!hasTitle);
    if (hasTitle) {
        titleLabel_->setFrame(Rect(kPadding, y, inner, titleShown));
        y += titleShown;
    }
    messageScroll_->setHidden(!hasMessage);
    if (hasMessage) {
        if (hasTitle) y += kLineGap;
        messageScroll_->setFrame(Rect(kPadding, y, inner, messageShown));
        // Only the scroll view's frame is shortened. The label keeps its full height, and the
        // content size lets the scroll view reach the rest.
        messageLabel_->setFrame(Rect(0, 0, inner, messageHeight));
        messageScroll_->setContentSize({inner, messageHeight});
        y += messageShown;
    }
    if (!buttons_.empty()) {
        y += kPadding;
        if (buttons_.size() == 2) {
            float half = (inner - kButtonGap) / 2;
            buttons_[0]->setFrame(Rect(kPadding, y, half, kButtonHeight));
            buttons_[1]->setFrame(Rect(kPadding + half + kButtonGap, y, half, kButtonHeight));
            y += kButtonHeight;
        } else {
            for (std::size_t i = 0; i < buttons_.size(); ++i) {
                if (i > 0) y += kButtonGap;
                buttons_[i]->setFrame(Rect(kPadding, y, inner, kButtonHeight));
                y += kButtonHeight;
            }
        }
    }
    float height = y + kPadding;
    box_->setFrame(Rect(std::round(area.midX() - width / 2), std::round(area.midY() - height / 2), width, height));
}

bool AlertPanel::present(AlertTransitionStyle style) {
    auto window = overlayWindow();
    if (!window) return false;
    setFrame(window->bounds());
    window->addSubview(shared_from_this());
    visible_ = true;
    setUserInteractionEnabled(true);
    // Layout runs now so box_->frame() is valid for the bounce drawing and for
    // buttonFrameInWindow, even before the box joins the tree.
    layoutBox();
    std::weak_ptr<View> weak = weak_from_this();
    if (style == AlertTransitionStyle::Bounce) {
        // The box grows in from the centre, drawn scaled by drawRect, and joins the
        // tree (taking taps) once it has settled.
        transitioning_ = true;
        transitionStart_ = now();
        tick();
        // Here animate serves only as a timer: its completion ends the bounce after
        // kBounceSeconds, or at once when animations are immediate.
        View::animate(
            kBounceSeconds, [] {},
            [weak](bool) {
                auto self = std::static_pointer_cast<AlertPanel>(weak.lock());
                if (!self || !self->transitioning_) return;
                self->transitioning_ = false;
                if (self->ticker_) self->ticker_->invalidate();
                // Only from this point is the box a subview, so its buttons can take taps.
                self->addSubview(self->box_);
                self->setNeedsDisplay();
            });
    } else {
        // Children join here, not in the constructor: only a view owned by a
        // shared_ptr can be their superview.
        addSubview(box_);
        setAlpha(0);
        // animate sets the final value at once and interpolates nothing, so the panel becomes
        // opaque straight away.
        View::animate(kFadeSeconds, [this] { setAlpha(1); });
    }
    return true;
}

void AlertPanel::tick() {
    setNeedsDisplay();
    std::weak_ptr<View> weak = weak_from_this();
    // The timer holds only a weak pointer, so a pending tick neither keeps the panel alive nor
    // touches it after destruction. ticker_ keeps the latest timer so that it can be cancelled.
    ticker_ = after(kFrameSeconds, [weak] {
        auto self = std::static_pointer_cast<AlertPanel>(weak.lock());
        if (self && self->transitioning_) self->tick();
    });
}

// Grows past its size, shrinks below it, then settles.
float AlertPanel::boxScale() const {
    // For the first half the scale eases from 0.01 to 1.1 along a sine quarter. It then goes
    // linearly to 0.9 and then to 1. At 0.125 s, t is 0.25 and the scale is ≈ 0.01 + 1.09·0.707 ≈
    // 0.78.
    double t = std::clamp((now() - transitionStart_) / kBounceSeconds, 0.0, 1.0);
    if (t < 0.5) return lerp(0.01f, 1.1f, std::sin(t / 0.5 * std::numbers::pi / 2));
    if (t < 0.75) return lerp(1.1f, 0.9f, (t - 0.5) / 0.25);
    return lerp(0.9f, 1.0f, (t - 0.75) / 0.25);
}

void AlertPanel::close(bool animated) {
    // A second close, or a close before a successful present, does nothing.
    if (!visible_) return;
    visible_ = false;
    setUserInteractionEnabled(false);
    std::weak_ptr<View> weak = weak_from_this();
    // Duration 0 runs the removal at once; otherwise the removal follows after kFadeSeconds.
    View::animate(
        animated ? kFadeSeconds : 0, [this] { setAlpha(0); },
        [weak](bool) {
            if (auto self = weak.lock()) self->removeFromSuperview();
        });
}

void AlertPanel::drawRect(cairo_t* cr, const Rect&) {
    Rect b = bounds();
    cairo_save(cr);
    cairo_rectangle(cr, b.x(), b.y(), b.width(), b.height());
    cairo_set_source_rgba(cr, 0, 0, 0, 0.4);
    cairo_fill(cr);
    // While the box is not a subview it is painted by hand: moved to its frame's centre, scaled,
    // then shifted back by half its size, so it scales about its centre.
    if (transitioning_) {
        Rect f = box_->frame();
        float s = boxScale();
        box_->layoutIfNeeded();
        cairo_translate(cr, f.midX(), f.midY());
        cairo_scale(cr, s, s);
        cairo_translate(cr, -f.width() / 2, -f.height() / 2);
        box_->renderContents(cr);
    }
    cairo_restore(cr);
}

}  // namespace kit
