#pragma once
// An item of the navigation bar: a custom view, or a title with an action
// (then the bar shows it as a plain text button).
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kit {

class View;

// Items the system draws itself.
enum class BarButtonSystemItem { Camera };

class BarButtonItem : public std::enable_shared_from_this<BarButtonItem> {
public:
    using Action = std::function<void()>;
    static std::shared_ptr<BarButtonItem> withSystemItem(BarButtonSystemItem item, Action action);
    static std::shared_ptr<BarButtonItem> withCustomView(const std::shared_ptr<View>& view);
    static std::shared_ptr<BarButtonItem> withTitle(const std::string& title, Action action);

    // The view the bar places: the custom view, or a text button made on first use.
    std::shared_ptr<View> view();
    std::shared_ptr<View> customView() const { return customView_; }
    std::optional<std::string> title() const { return title_; }
    std::optional<BarButtonSystemItem> systemItem() const { return systemItem_; }
    const Action& action() const { return action_; }
    void setAction(Action action) { action_ = std::move(action); }

private:
    std::shared_ptr<View> customView_;
    std::shared_ptr<View> textButton_;
    std::optional<std::string> title_;
    std::optional<BarButtonSystemItem> systemItem_;
    Action action_;
};

}  // namespace kit
