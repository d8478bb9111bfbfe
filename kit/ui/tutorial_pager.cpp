/*
 * Builds and runs the tutorial pager. viewDidLoad takes each part from the interface file's
 * outlets or makes it in code, buildPages makes one view per page inside the scroll view, and
 * layoutPages sizes the pages side by side. Every offset change, from the scroll view or from
 * setCurrentPage, passes through offsetChanged, which rounds to a page, updates the page control
 * and notifies observers. Automatic paging is a chain of one-shot timers, each scheduling the
 * next. A non-null timer_ is what marks paging as running, and clearing it in stopScrolling cuts
 * the chain.
 */
#include "kit/ui/tutorial_pager.h"

#include <algorithm>
#include <cmath>

#include "kit/ui/image_view.h"
#include "kit/ui/interface_file.h"
#include "kit/ui/label.h"

namespace kit {
namespace {

constexpr float kPageControlHeight = 36;
constexpr float kBottomGap = 24;

// Registers PageControl with InterfaceFile once per process. The static initializer runs its
// lambda a single time however many controllers are made.
void registerPageControlClass() {
    static bool registered = [] {
        InterfaceFile::registerViewClass("PageControl", [] { return std::make_shared<PageControl>(); });
        return true;
    }();
    (void)registered;
}

}  // namespace

TutorialPagerController::TutorialPagerController() = default;

// The comma expression runs the registration before the base constructor receives the file name,
// so the class is known whenever the file is read.
TutorialPagerController::TutorialPagerController(const std::string& interfaceFile)
    : ViewController((registerPageControlClass(), interfaceFile)) {}

// The offset observer captures a raw `this`, so it is removed here in case the scroll view
// outlives the controller.
TutorialPagerController::~TutorialPagerController() {
    if (timer_) timer_->invalidate();
    if (scrollView_ && offsetToken_) scrollView_->removeOffsetObserver(offsetToken_);
}

// Each part accessor calls view() first, so the view is loaded and the part exists before it is
// returned.
std::shared_ptr<ScrollView> TutorialPagerController::scrollView() {
    view();
    return scrollView_;
}
std::shared_ptr<PageControl> TutorialPagerController::pageControl() {
    view();
    return pageControl_;
}
std::shared_ptr<Button> TutorialPagerController::button1() {
    view();
    return button1_;
}
std::shared_ptr<Button> TutorialPagerController::button2() {
    view();
    return button2_;
}

void TutorialPagerController::viewDidLoad() {
    auto root = view();
    Rect b = root->bounds();
    scrollView_ = outlet<ScrollView>("scrollView");
    if (!scrollView_) {
        scrollView_ = std::make_shared<ScrollView>(b);
        scrollView_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
        root->addSubview(scrollView_);
    }
    scrollView_->setPagingEnabled(true);
    scrollView_->setBounces(false);
    scrollView_->setShowsHorizontalScrollIndicator(false);
    scrollView_->setShowsVerticalScrollIndicator(false);
    // The token is kept so that the destructor can remove this observer.
    offsetToken_ = scrollView_->addOffsetObserver([this](Point offset) { offsetChanged(offset); });

    pageControl_ = outlet<PageControl>("pageControl");
    if (!pageControl_) {
        pageControl_ = std::make_shared<PageControl>(
            Rect(0, b.height() - kBottomGap - kPageControlHeight, b.width(), kPageControlHeight));
        pageControl_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleTopMargin);
        root->addSubview(pageControl_);
    }
    // The control only shows the page. hitTest skips it, so taps go to whatever lies below.
    pageControl_->setUserInteractionEnabled(false);

    button1_ = outlet<Button>("button1");
    if (!button1_) {
        // Over the pictures, inside the scroll view so that drags still page.
        button1_ = std::make_shared<Button>();
        // Left without a frame here; layoutPages gives it the width of all pages.
        scrollView_->addSubview(button1_);
    }
    button1_->addTarget(ControlEventTouchUpInside, [this] { tappedButton1(); });

    button2_ = outlet<Button>("button2");
    if (!button2_) {
        // 80×30 in the bottom-right corner: its right edge is 10 in from the root's right, and its
        // bottom is kBottomGap above the root's bottom.
        button2_ = std::make_shared<Button>(Rect(b.width() - 90, b.height() - kBottomGap - 30, 80, 30));
        button2_->setAutoresizingMask(AutoresizingFlexibleLeftMargin | AutoresizingFlexibleTopMargin);
        root->addSubview(button2_);
    }
    button2_->addTarget(ControlEventTouchUpInside, [this] {
        if (button2Action_) button2Action_();
    });
    // Pages set before the view loaded were only stored; they are built now.
    buildPages();
}

void TutorialPagerController::setPages(const std::vector<TutorialPage>& pages) {
    pages_ = pages;
    // Before the view loads, scrollView_ and pageControl_ do not exist yet, so viewDidLoad does
    // the building instead.
    if (isViewLoaded()) buildPages();
}

void TutorialPagerController::buildPages() {
    // Old page views are removed first, so a second setPages replaces the pages rather than
    // appending to them.
    for (auto& v : pageViews_) v->removeFromSuperview();
    pageViews_.clear();
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        auto pageView = std::make_shared<View>();
        auto picture = std::make_shared<ImageView>();
        picture->setImage(Image::named(pages_[i].imageName));
        picture->setContentMode(ContentMode::ScaleAspectFill);
        picture->setClipsToBounds(true);
        picture->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
        pageView->addSubview(picture);
        // Subtitle first, then description. An empty text gets no label, so a page view holds the
        // picture plus zero to two labels.
        for (const auto* text : {&pages_[i].subtitle, &pages_[i].description}) {
            if (text->empty()) continue;
            auto label = std::make_shared<Label>();
            label->setText(*text);
            label->setTextColor(Color::white(1));
            label->setTextAlignment(TextAlignment::Center);
            label->setNumberOfLines(2);
            // The pointer comparison tells which of the two fields this text is.
            label->setFont(text == &pages_[i].subtitle ? Font::boldSystemFont(20) : Font::systemFont(14));
            pageView->addSubview(label);
        }
        // Inserted at index i, so subviews added earlier, such as button1, end up after the pages
        // and are hit-tested first.
        scrollView_->insertSubview(pageView, i);
        pageViews_.push_back(pageView);
    }
    pageControl_->setNumberOfPages(static_cast<int>(pages_.size()));
    layoutPages();
}

// A new size only: a layout pass in the middle of a drag must not snap the pictures.
void TutorialPagerController::viewDidLayoutSubviews() {
    if (scrollView_->bounds().size != laidOutSize_) layoutPages();
}

void TutorialPagerController::layoutPages() {
    // Example: a 320×480 scroll view places page 2 at x 640 and gives a content size of 960×480
    // for three pages.
    Size page = laidOutSize_ = scrollView_->bounds().size;
    for (std::size_t i = 0; i < pageViews_.size(); ++i) {
        auto& pageView = pageViews_[i];
        pageView->setFrame(Rect(page.width * i, 0, page.width, page.height));
        const auto& parts = pageView->subviews();
        // front() is the picture, which buildPages always adds first.
        parts.front()->setFrame(Rect(0, 0, page.width, page.height));
        float y = page.height * 0.62f;
        // Labels stack from 62% of the height in 48-point steps. On a 480-high page they sit at y
        // 297.6 and 345.6, each 44 high and inset 20 per side.
        for (std::size_t j = 1; j < parts.size(); ++j, y += 48) parts[j]->setFrame(Rect(20, y, page.width - 40, 44));
    }
    scrollView_->setContentSize({page.width * pages_.size(), page.height});
    if (button1_->superview() == scrollView_) button1_->setFrame(Rect(0, 0, page.width * pages_.size(), page.height));
    // Keeps the current page inside the new count (0 when empty) and moves the offset to it
    // without animation, so a resize keeps the same picture showing.
    setCurrentPage(std::min<int>(currentPage_, std::max<int>(0, pages_.size() - 1)), false);
}

void TutorialPagerController::setCurrentPage(int page, bool animated) {
    // Loads the view so that scrollView_ exists.
    view();
    float width = scrollView_->bounds().width();
    scrollView_->setContentOffset({width * page, 0}, animated);
    // Called directly with the offset the scroll view now holds. offsetChanged returns early when
    // the page is unchanged, so a duplicate report does nothing.
    offsetChanged(scrollView_->contentOffset());
}

void TutorialPagerController::offsetChanged(Point offset) {
    // A drag by the user ends the automatic paging for good.
    if (scrollView_->isDragging()) stopScrolling();
    float width = scrollView_->bounds().width();
    int count = static_cast<int>(pages_.size());
    // Rounds to the nearest page: width 320 and offset 170 give 0.53, which is page 1. Zero width
    // or no pages yields 0, and the clamp keeps overscroll in range.
    int page = width > 0 && count > 0 ? std::clamp(static_cast<int>(std::lround(offset.x / width)), 0, count - 1) : 0;
    if (page == currentPage_) return;
    currentPage_ = page;
    pageControl_->setCurrentPage(page);
    // Iterates over a copy, so an observer may add or remove observers while being notified.
    for (auto& [token, observer] : std::map(observers_)) observer(page);
}

int TutorialPagerController::addPageObserver(PageObserver observer) {
    // Tokens start at 1 and only grow, so a removed token is not handed out again.
    observers_[nextObserver_] = std::move(observer);
    return nextObserver_++;
}

void TutorialPagerController::removePageObserver(int token) { observers_.erase(token); }

void TutorialPagerController::startScrolling(double intervalSeconds) {
    view();
    // Cancels any running chain so that two timers never page at once.
    stopScrolling();
    interval_ = intervalSeconds;
    scheduleNextPage();
}

void TutorialPagerController::stopScrolling() {
    if (timer_) timer_->invalidate();
    timer_.reset();
}

void TutorialPagerController::scheduleNextPage() {
    // The weak reference means a pending timer neither keeps the controller alive nor calls into
    // one that is gone.
    std::weak_ptr<ViewController> weak = weak_from_this();
    timer_ = after(interval_, [weak] {
        auto self = std::static_pointer_cast<TutorialPagerController>(weak.lock());
        // A null timer_ means stopScrolling ran, including through a drag noticed in
        // offsetChanged.
        if (!self || !self->timer_) return;
        int count = static_cast<int>(self->pages_.size());
        // Wraps from the last page back to 0.
        if (count > 0) self->setCurrentPage((self->currentPage_ + 1) % count, true);
        // setCurrentPage can reach stopScrolling through offsetChanged during a drag, so the timer
        // is checked again before rescheduling.
        if (self->timer_) self->scheduleNextPage();
    });
}

void TutorialPagerController::tappedButton1() {
    // Acts only on the last page: with three pages, currentPage_ must be 2.
    if (!pages_.empty() && currentPage_ == static_cast<int>(pages_.size()) - 1 && button1Action_) button1Action_();
}

}  // namespace kit
