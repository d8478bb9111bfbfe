#pragma once
// The text-only progress overlay: a dark rounded box with a short message in the
// middle of a view (usually a window). Several may be up at once; "hide" takes away
// the newest one on that view.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include "kit/ui/label.h"
#include "kit/ui/view.h"

namespace kit {

class ProgressHUD : public View {
public:
    ProgressHUD();

    // A new overlay on top of `view`, shown.
    static std::shared_ptr<ProgressHUD> showHUDAddedTo(const std::shared_ptr<View>& view, bool animated);
    // Hides the newest overlay on `view` and removes it once hidden; false when none.
    static bool hideHUDForView(const std::shared_ptr<View>& view, bool animated);
    // The newest overlay on `view` that is not already going away.
    static std::shared_ptr<ProgressHUD> HUDForView(const std::shared_ptr<View>& view);
    // Shows `text` on `view` and, after `timeout` seconds, hides whichever overlay
    // is then the newest on that view (not necessarily this one).
    static std::shared_ptr<ProgressHUD> showText(const std::shared_ptr<View>& view, const std::string& text,
                                                 double timeoutSeconds);

    std::optional<std::string> labelText() const { return label_->text(); }
    void setLabelText(const std::optional<std::string>& text);
    const std::shared_ptr<Label>& label() const { return label_; }

    void show(bool animated);
    // Hides and removes this overlay from its view.
    void hide(bool animated);
    bool isHiding() const { return hiding_; }

    void layoutSubviews() override;
    void drawRect(cairo_t* cr, const Rect& rect) override;
    // Taps go through to what lies beneath.
    std::shared_ptr<View> hitTest(Point) override { return nullptr; }

private:
    Rect boxRect() const;

    std::shared_ptr<Label> label_;
    std::uint64_t serial_;
    bool hiding_ = false;
};

}  // namespace kit
