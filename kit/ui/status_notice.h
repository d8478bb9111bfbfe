#pragma once
// A short notice at the top of the key window: a dark strip under the top edge
// with one line of text. Showing another replaces the one up; a notice with a
// duration goes away by itself after it.
#include <memory>
#include <optional>
#include <string>
#include "kit/foundation/run_loop.h"
#include "kit/ui/label.h"
#include "kit/ui/view.h"

namespace kit {

class StatusNotice : public View {
public:
    static constexpr float height = 24;

    StatusNotice();

    // Shows `text` at the top of the overlay window, replacing the notice that is
    // up; `seconds` <= 0 keeps it until the next one or hideCurrent().
    static std::shared_ptr<StatusNotice> show(const std::string& text, double seconds);
    static void hideCurrent();
    // The notice on screen, if any.
    static std::shared_ptr<StatusNotice> current();

    std::optional<std::string> text() const { return label_->text(); }
    const std::shared_ptr<Label>& label() const { return label_; }

    void layoutSubviews() override;
    // Taps go through to what lies beneath.
    std::shared_ptr<View> hitTest(Point) override { return nullptr; }

private:
    std::shared_ptr<Label> label_;
    std::shared_ptr<Timer> hideTimer_;
};

}  // namespace kit
