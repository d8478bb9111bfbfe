#pragma once
// The first-launch tutorial: pictures side by side in a paging scroll view, a page
// control, and two buttons. It can page on by itself at an interval, looping back
// to the first picture, until the user drags the pictures.
//
// The first button covers the pictures and acts only while the last picture is
// showing; the second sits at the bottom. Made in code, or from an interface file
// with the outlets "scrollView", "pageControl", "button1" and "button2" (any that
// the file leaves out are made in code).
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "kit/foundation/run_loop.h"
#include "kit/ui/button.h"
#include "kit/ui/page_control.h"
#include "kit/ui/scroll_view.h"
#include "kit/ui/view_controller.h"

namespace kit {

struct TutorialPage {
    std::string imageName;
    std::string subtitle;
    std::string description;
};

class TutorialPagerController : public ViewController {
public:
    using Action = std::function<void()>;
    using PageObserver = std::function<void(int page)>;

    TutorialPagerController();
    explicit TutorialPagerController(const std::string& interfaceFile);
    ~TutorialPagerController() override;

    void setPages(const std::vector<TutorialPage>& pages);
    const std::vector<TutorialPage>& pages() const { return pages_; }

    void setButton1Action(Action action) { button1Action_ = std::move(action); }
    void setButton2Action(Action action) { button2Action_ = std::move(action); }

    // One page every `intervalSeconds`, until the user drags or stopScrolling.
    void startScrolling(double intervalSeconds);
    void stopScrolling();
    bool isScrolling() const { return static_cast<bool>(timer_); }

    int currentPage() const { return currentPage_; }
    void setCurrentPage(int page, bool animated);
    // Observers hear every change of the current page.
    int addPageObserver(PageObserver observer);
    void removePageObserver(int token);

    // The parts (the view is loaded on first use).
    std::shared_ptr<ScrollView> scrollView();
    std::shared_ptr<PageControl> pageControl();
    std::shared_ptr<Button> button1();
    std::shared_ptr<Button> button2();

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    void buildPages();
    // Each page the size of the scroll view, side by side; the current page stays shown.
    void layoutPages();
    void offsetChanged(Point offset);
    void scheduleNextPage();
    void tappedButton1();

    std::vector<TutorialPage> pages_;
    std::vector<std::shared_ptr<View>> pageViews_;
    std::shared_ptr<ScrollView> scrollView_;
    std::shared_ptr<PageControl> pageControl_;
    std::shared_ptr<Button> button1_;
    std::shared_ptr<Button> button2_;
    Action button1Action_;
    Action button2Action_;
    int offsetToken_ = 0;
    int currentPage_ = 0;
    Size laidOutSize_;
    double interval_ = 0;
    std::shared_ptr<Timer> timer_;
    std::map<int, PageObserver> observers_;
    int nextObserver_ = 1;
};

}  // namespace kit
