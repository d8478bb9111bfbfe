#pragma once
// What a child controller shows on its tab: an icon name (such as "home.png") and a
// title. Controllers that have answers implement TabAnswering; RVQWebViewController
// (web/) does, with its pageTabImageName and pageTabTitle. Any other controller
// answers none, and a navigation controller answers for its root.
#include <optional>
#include <string>
#include "kit/ui/view_controller.h"

class TabAnswering {
public:
    virtual ~TabAnswering() = default;
    virtual std::optional<std::string> tabImageName() const = 0;
    virtual std::optional<std::string> tabTitle() const = 0;
};

std::optional<std::string> tabImageName(const kit::ViewController& controller);
std::optional<std::string> tabTitle(const kit::ViewController& controller);
