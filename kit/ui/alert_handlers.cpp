/*
 * Wires the panel's buttons to per-button handlers. addButton appends to handlers_ and types_ in
 * the same order as the panel's button list, so index i in any of them means the same button. A
 * tap runs that handler and then closes the alert. Fonts and corner radius are set on each alert.
 * Shadow radius and box colour live in one static shared by every alert and are copied onto the
 * box only in show, so a change reaches alerts shown afterwards.
 */
#include "kit/ui/alert_handlers.h"

namespace kit {

int HandlerAlertView::cancelIndex() const {
    // Scans in insertion order, so with two Cancel buttons the first one wins.
    for (std::size_t i = 0; i < types_.size(); ++i)
        if (types_[i] == AlertButtonType::Cancel) return static_cast<int>(i);
    return -1;
}

namespace {

struct KindAppearance {
    float shadowRadius = 8;
    Color viewBackgroundColor = Color::white(1);
};

KindAppearance& appearance() {
    static KindAppearance kind;
    return kind;
}

}  // namespace

HandlerAlertView::HandlerAlertView(const std::optional<std::string>& title, const std::optional<std::string>& message)
    : AlertPanel(title, message) {
    setTitleFont(Font::boldSystemFont(20));
    setMessageFont(Font::systemFont(16));
    setCornerRadius(2);
}

void HandlerAlertView::addButton(const std::string& title, AlertButtonType type, Handler handler) {
    addPanelButton(title, type == AlertButtonType::Cancel);
    handlers_.push_back(std::move(handler));
    types_.push_back(type);
    // Reapplies the stored font to every button. Without this, a button added after setButtonFont
    // would keep addPanelButton's system 16.
    AlertPanel::setButtonFont(buttonFont_);
}

void HandlerAlertView::setTitleFont(const Font& font) {
    titleLabel()->setFont(font);
    setNeedsLayout();
}

void HandlerAlertView::setMessageFont(const Font& font) {
    messageLabel()->setFont(font);
    setNeedsLayout();
}

void HandlerAlertView::setButtonFont(const Font& font) {
    buttonFont_ = font;
    AlertPanel::setButtonFont(font);
}

float HandlerAlertView::defaultShadowRadius() { return appearance().shadowRadius; }
void HandlerAlertView::setDefaultShadowRadius(float radius) { appearance().shadowRadius = radius; }
Color HandlerAlertView::defaultViewBackgroundColor() { return appearance().viewBackgroundColor; }
void HandlerAlertView::setDefaultViewBackgroundColor(const Color& color) { appearance().viewBackgroundColor = color; }

void HandlerAlertView::show() {
    box()->setShadowRadius(appearance().shadowRadius);
    box()->setFillColor(appearance().viewBackgroundColor);
    present(transition_);
}

void HandlerAlertView::buttonTapped(int index) {
    auto self = shared_from_this();  // the handler may drop the last other reference
    // An empty handler is skipped, and the alert still closes.
    if (handlers_[index]) handlers_[index](*this);
    close(true);
}

}  // namespace kit
