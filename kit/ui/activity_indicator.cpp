/*
 * Draws a twelve-spoke spinner. It is built hidden at the size its style gives. startAnimating
 * shows it and starts a chain of one-shot timers, each advancing the phase by one spoke and
 * scheduling the next. stopAnimating breaks the chain and may hide it again. drawRect fades each
 * spoke by how far it trails the current phase.
 */
#include "kit/ui/activity_indicator.h"

#include <cmath>
#include <numbers>

namespace kit {
namespace {

constexpr int kSpokes = 12;
// Twelve steps of one twelfth of a second each make one turn per second.
constexpr double kStepSeconds = 1.0 / kSpokes;

float sideFor(ActivityIndicatorView::Style style) {
    // WhiteLarge is 37 points square; the other styles are 20.
    return style == ActivityIndicatorView::Style::WhiteLarge ? 37 : 20;
}

Color colorFor(ActivityIndicatorView::Style style) {
    // Gray draws in half-white; both white styles draw in full white.
    return style == ActivityIndicatorView::Style::Gray ? Color::white(0.5f) : Color::white(1);
}

}  // namespace

ActivityIndicatorView::ActivityIndicatorView(Style style)
    : View(Rect(0, 0, sideFor(style), sideFor(style))), style_(style), color_(colorFor(style)) {
    // The view starts hidden, which matches hidesWhenStopped_ starting true.
    setHidden(true);
}

ActivityIndicatorView::~ActivityIndicatorView() {
    // Invalidating the pending timer keeps its callback, which captures this, from running after
    // destruction.
    if (timer_) timer_->invalidate();
}

// Changing the style does not resize the view; only sizeThatFits reports the new side.
void ActivityIndicatorView::setStyle(Style style) {
    style_ = style;
    color_ = colorFor(style);
    setNeedsDisplay();
}

void ActivityIndicatorView::setColor(const Color& color) {
    color_ = color;
    setNeedsDisplay();
}

void ActivityIndicatorView::startAnimating() {
    // A second start does nothing, so two timer chains never run at once.
    if (animating_) return;
    animating_ = true;
    setHidden(false);
    scheduleStep();
}

void ActivityIndicatorView::stopAnimating() {
    if (!animating_) return;
    animating_ = false;
    if (timer_) timer_->invalidate();
    timer_.reset();
    if (hidesWhenStopped_) setHidden(true);
    // The redraw switches the spokes to the even fade used when stopped.
    setNeedsDisplay();
}

void ActivityIndicatorView::setHidesWhenStopped(bool hides) {
    hidesWhenStopped_ = hides;
    // While animating, visibility is left alone, and the new setting takes effect at the next
    // stop.
    if (!animating_) setHidden(hides);
}

// One-shot timers re-armed step by step; the destructor and stopAnimating invalidate
// the pending one, so `this` is alive whenever it fires.
void ActivityIndicatorView::scheduleStep() {
    // Each step replaces timer_ with the next one-shot timer, since the previous timer has already
    // fired.
    timer_ = after(kStepSeconds, [this] {
        if (!animating_) return;
        // The phase wraps from 11 back to 0.
        phase_ = (phase_ + 1) % kSpokes;
        setNeedsDisplay();
        scheduleStep();
    });
}

Size ActivityIndicatorView::sizeThatFits(Size) const {
    float side = sideFor(style_);
    return {side, side};
}

void ActivityIndicatorView::drawRect(cairo_t* cr, const Rect&) {
    Rect b = bounds();
    // Using the smaller side keeps the circle inside bounds that are not square.
    double side = std::min(b.width(), b.height());
    if (side <= 0) return;
    double outer = side / 2, inner = outer * 0.45;
    cairo_save(cr);
    cairo_translate(cr, b.midX(), b.midY());
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // The width is a twelfth of the side but at least 1.5: 20 gives about 1.67, and 37 gives about
    // 3.08.
    cairo_set_line_width(cr, std::max(1.5, side / 12));
    for (int i = 0; i < kSpokes; ++i) {
        // The spoke at `phase_` is brightest; the ones behind it fade.
        int age = (phase_ - i + kSpokes) % kSpokes;
        // With phase 3, spoke 5 has age 10 and fade 1 - 0.75 * 10 / 11, about 0.32; when stopped,
        // every spoke uses 0.4.
        double fade = animating_ ? 1.0 - 0.75 * age / (kSpokes - 1) : 0.4;
        // The -pi/2 offset puts spoke 0 straight up, since cairo's y axis points down.
        double angle = 2 * std::numbers::pi * i / kSpokes - std::numbers::pi / 2;
        cairo_set_source_rgba(cr, color_.red, color_.green, color_.blue, color_.alpha * fade);
        cairo_move_to(cr, inner * std::cos(angle), inner * std::sin(angle));
        cairo_line_to(cr, (outer - 1) * std::cos(angle), (outer - 1) * std::sin(angle));
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

}  // namespace kit
