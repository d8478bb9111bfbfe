/*
 * Drives the header as a three-state machine fed by the scroll view's offset observer. While
 * dragging, pulling past the threshold moves Normal to Ready with a sound and easing back returns
 * to Normal; letting go while Ready switches to Loading and asks the delegate to refresh. Loading
 * keeps a top inset open so the header stays visible until finishedLoading returns to Normal.
 * setState updates the status text, arrow, spinner and inset together, and every offset change
 * also copies the horizontal offset into the header's frame.
 */
#include "widgets/PullToRefreshView.h"

#include <algorithm>
#include <numbers>
#include "kit/foundation/text.h"
#include "kit/graphics/image.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

const char* statusText(int state) {
    switch (state) {
    case PullToRefreshView::Ready: return "释放开始刷新...";
    case PullToRefreshView::Loading: return "正在加载...";
    // Normal and any unknown state show the pull hint.
    default: return "下拉刷新...";
    }
}

// The two text lines share everything but their font and place.
std::shared_ptr<kit::Label> makeLine(const kit::Rect& frame, const kit::Font& font) {
    auto label = std::make_shared<kit::Label>(frame);
    label->setAutoresizingMask(kit::AutoresizingFlexibleWidth);
    label->setFont(font);
    label->setTextColor(kit::Color::rgb(87 / 255.f, 108 / 255.f, 137 / 255.f));
    label->setShadowColor(kit::Color::white(0.9f, 1));
    label->setShadowOffset({0, 1});
    label->setBackgroundColor(kit::Color::clear());
    label->setTextAlignment(kit::TextAlignment::Center);
    return label;
}

}  // namespace

PullToRefreshView::PullToRefreshView(Key, const kit::Rect& frame) : View(frame) {}

std::shared_ptr<PullToRefreshView>
PullToRefreshView::initWithScrollView(const std::shared_ptr<kit::ScrollView>& scrollView) {
    // A null scroll view gives a zero-sized header that observes nothing.
    kit::Size size = scrollView ? scrollView->bounds().size : kit::Size{};
    float width = size.width, height = size.height;
    // Placed one full height above the content origin. Example: a 320 by 480 scroll view gives (0,
    // -480, 320, 480), the status line at y 432 and the date line at y 450, near the bottom edge
    // that a pull reveals first.
    auto header = std::make_shared<PullToRefreshView>(Key{}, kit::Rect(0, -height, width, height));

    header->observe(scrollView);
    // Taken once here; setScrollView does not take the new view's inset.
    if (scrollView) header->startingContentInset_ = scrollView->contentInset();

    header->setAutoresizingMask(kit::AutoresizingFlexibleWidth);
    header->setBackgroundColor(kit::Color::rgb(226 / 255.f, 231 / 255.f, 237 / 255.f, 1));

    header->lastUpdatedLabel_ = makeLine(kit::Rect(0, height - 30, width, 20), kit::Font::systemFont(12));
    header->addSubview(header->lastUpdatedLabel_);
    header->statusLabel_ = makeLine(kit::Rect(0, height - 48, width, 20), kit::Font::boldSystemFont(13));
    header->addSubview(header->statusLabel_);

    // The arrow fitted into its box with its proportions kept; a missing picture
    // leaves the box empty.
    header->arrowImage_ = std::make_shared<kit::ImageView>(kit::Rect(10, height - 60, 24, 52));
    header->arrowImage_->setContentMode(kit::ContentMode::ScaleAspectFit);
    header->arrowImage_->setImage(kit::Image::named("arrow"));
    header->addSubview(header->arrowImage_);

    header->activityView_ = std::make_shared<kit::ActivityIndicatorView>(kit::ActivityIndicatorView::Style::Gray);
    header->activityView_->setFrame(kit::Rect(10, height - 38, 20, 20));
    header->addSubview(header->activityView_);

    // enabled_ starts false, so this call is not skipped and sets alpha to 1.
    header->setEnabled(true);
    // Fills the status and date lines and applies the starting inset.
    header->setState(Normal);
    return header;
}

PullToRefreshView::~PullToRefreshView() { stopObserving(); }

void PullToRefreshView::observe(const std::shared_ptr<kit::ScrollView>& scrollView) {
    scrollView_ = scrollView;
    if (!scrollView) return;
    // The scroll view owns this header, so the observation never outlives it;
    // the header ends it when it goes first.
    observerToken_ = scrollView->addOffsetObserver([this](kit::Point) { observeValueForKeyPath("contentOffset"); });
}

void PullToRefreshView::stopObserving() {
    // Token 0 means there is no observation to remove.
    if (auto scroll = scrollView_.lock(); scroll && observerToken_) scroll->removeOffsetObserver(observerToken_);
    observerToken_ = 0;
    scrollView_.reset();
}

void PullToRefreshView::setScrollView(const std::shared_ptr<kit::ScrollView>& scrollView) {
    // The same scroll view keeps its observation; a null one only drops the old one.
    if (scrollView == scrollView_.lock()) return;
    stopObserving();
    observe(scrollView);
}

void PullToRefreshView::setScrollInset(const kit::EdgeInsets& inset) {
    if (auto scroll = scrollView_.lock()) scroll->setContentInset(inset);
}

void PullToRefreshView::showActivity(bool show, bool animated) {
    // The arrow is hidden while the spinner runs and shown when it stops.
    if (show) activityView_->startAnimating();
    else activityView_->stopAnimating();
    View::animate(animated ? 0.1 : 0, [&] { arrowImage_->setAlpha(show ? 0 : 1); });
}

void PullToRefreshView::setImageFlipped(bool flipped) {
    // Unflipped turns by π and flipped by 2π, so the two poses differ by a half turn.
    View::animate(0.1, [&] { arrowImage_->setTransform(kit::Transform::rotationBy(flipped ? 2 * kPi : kPi)); });
}

void PullToRefreshView::setEnabled(bool enabled) {
    // Repeating the current value does nothing, so it does not animate again.
    if (enabled == enabled_) return;
    enabled_ = enabled;
    View::animate(0.25, [&] { setAlpha(enabled ? 1 : 0); });
}

void PullToRefreshView::refreshLastUpdatedDate() {
    auto date = std::chrono::system_clock::now();
    if (auto d = delegate())
        if (auto answer = d->pullToRefreshViewLastUpdated(*this)) date = *answer;
    // The delegate's date if it gives one, otherwise the current time.
    lastUpdatedLabel_->setText(kit::format("最后更新: %@", kit::localizedDateTime(date)));
}

// A value outside the enum only changes the status text.
void PullToRefreshView::setState(int state) {
    state_ = state;
    statusLabel_->setText(statusText(state));
    switch (state) {
    case Normal:
        showActivity(false, false);
        setImageFlipped(false);
        refreshLastUpdatedDate();
        setScrollInset(startingContentInset_);
        break;
    case Ready:
        showActivity(false, false);
        setImageFlipped(true);
        setScrollInset(startingContentInset_);
        break;
    case Loading:
        showActivity(true, true);
        setImageFlipped(false);
        // Replaces the starting inset rather than adding to it; Normal and Ready restore the
        // starting one.
        setScrollInset({kLoadingInset, 0, 0, 0});
        break;
    default: break;
    }
}

void PullToRefreshView::observeValueForKeyPath(const std::string& keyPath) {
    // While disabled, offset changes neither change the state nor move the header.
    if (keyPath != "contentOffset" || !enabled_) return;
    auto scroll = scrollView_.lock();
    if (!scroll) return;
    // Keeps the header alive if the delegate lets go of it during its call.
    auto keep = std::static_pointer_cast<PullToRefreshView>(shared_from_this());  // through the delegate's call
    float y = scroll->contentOffset().y;

    if (scroll->isDragging()) {
        if (state_ == Normal) {
            // Example: y = -70 is past -65, so Normal becomes Ready.
            if (y < -kPullThreshold) {
                playSound("psst1", "wav");
                setState(Ready);
            }
        } else if (state_ == Ready) {
            // Between -65 and 0 the pull falls back to Normal; at exactly -65, or at 0 and below
            // the top, Ready stays.
            if (y > -kPullThreshold && y < 0) setState(Normal);
        } else if (state_ == Loading) {
            // While loading, a drag makes the inset follow the pull, capped at 60: y = -30 opens
            // 30 and y = -90 opens 60.
            if (y >= 0) scroll->setContentInset(startingContentInset_);
            else scroll->setContentInset({std::min(-y, kLoadingInset), 0, 0, 0});
        }
    } else if (state_ == Ready) {
        // Loading is set before the delegate hears, so it sees the header already loading.
        View::animate(0.2, [&] { setState(Loading); });
        if (auto d = delegate()) d->pullToRefreshViewShouldRefresh(*this);
    }

    kit::Rect f = frame();
    // Follows horizontal scrolling so the header stays over the visible part.
    f.origin.x = scroll->contentOffset().x;
    setFrame(f);
}

void PullToRefreshView::finishedLoading() {
    // A call outside Loading is ignored, so a second finish plays no sound.
    if (state_ != Loading) return;
    playSound("pop", "wav");
    View::animate(0.3, [&] { setState(Normal); });
}

// A sound that is missing or cannot be registered plays nothing. Each file is
// registered once and kept for the next time.
void PullToRefreshView::playSound(const std::string& name, const std::string& extension) {
    std::string key = name + "." + extension;
    auto it = sounds_.find(key);
    // A failed registration is cached too, so that file is not tried again.
    if (it == sounds_.end()) it = sounds_.emplace(key, kit::SystemSound::createFromResource(name, extension)).first;
    if (it->second) kit::SystemSound::play(it->second);
}
