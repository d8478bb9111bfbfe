#pragma once
// Told of every tap on a tab of a TabBar, also on the tab already selected.
class TabBar;

class TabBarDelegate {
public:
    virtual ~TabBarDelegate() = default;
    virtual void didSelectTabAtIndex(TabBar& tabBar, int index) = 0;
};
