#include "kit/ui/bar_button_item.h"

#include "kit/ui/button.h"

namespace kit {

std::shared_ptr<BarButtonItem> BarButtonItem::withCustomView(const std::shared_ptr<View>& view) {
    auto item = std::make_shared<BarButtonItem>();
    item->customView_ = view;
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withTitle(const std::string& title, Action action) {
    auto item = std::make_shared<BarButtonItem>();
    item->title_ = title;
    item->action_ = std::move(action);
    return item;
}

std::shared_ptr<View> BarButtonItem::view() {
    if (customView_) return customView_;
    if (!textButton_) {
        auto button = std::make_shared<Button>();
        button->setTitle(title_);
        button->setTitleFont(Font::systemFont(16));
        button->setTitleColor(Color::rgb(0, 0.478f, 1));
        button->setTitleColor(Color::rgb(0, 0.478f, 1, 0.4f), ControlStateHighlighted);
        button->setContentEdgeInsets({0, 6, 0, 6});
        std::weak_ptr<BarButtonItem> weak = weak_from_this();
        button->addTarget(ControlEventTouchUpInside, [weak] {
            if (auto item = weak.lock(); item && item->action_) item->action_();
        });
        button->sizeToFit();
        textButton_ = button;
    }
    return textButton_;
}

}  // namespace kit
