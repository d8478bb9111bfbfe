#pragma once
// Told of every selection of a tab bar controller, also of the tab already shown.
class TabBarController;

class TabBarControllerDelegate {
public:
    virtual ~TabBarControllerDelegate() = default;
    virtual void didSelectControllerAtIndex(TabBarController& /*controller*/, int /*index*/) {}
};
