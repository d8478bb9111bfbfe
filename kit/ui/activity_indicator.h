/*
 * Declares the spinner view, which keeps its style, color, phase and animation flag. timer_ holds
 * the one pending step of the animation, or nothing when stopped.
 */
#pragma once
// The spinner: twelve spokes turning while animating, hidden when stopped.
#include <memory>
#include "kit/foundation/run_loop.h"
#include "kit/ui/view.h"

namespace kit {

class ActivityIndicatorView : public View {
public:
    enum class Style { WhiteLarge, White, Gray };
    explicit ActivityIndicatorView(Style style = Style::White);
    ~ActivityIndicatorView() override;

    Style style() const { return style_; }
    void setStyle(Style style);
    Color color() const { return color_; }
    void setColor(const Color& color);

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }
    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool hides);

    // Which spoke is brightest (0-11); turns while animating.
    int phase() const { return phase_; }

    Size sizeThatFits(Size size) const override;
    void drawRect(cairo_t* cr, const Rect& rect) override;

private:
    void scheduleStep();

    Style style_;
    Color color_;
    // This flag is checked by every timer step, so a step that still fires after a stop changes
    // nothing.
    bool animating_ = false;
    bool hidesWhenStopped_ = true;
    int phase_ = 0;
    // Holds the step waiting to fire, which both stopAnimating and the destructor invalidate.
    std::shared_ptr<Timer> timer_;
};

}  // namespace kit
