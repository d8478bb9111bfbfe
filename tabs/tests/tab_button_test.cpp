/*
 * Tests the geometry helper tabButtonBoxes and the name helper highlightedImageName as pure
 * functions, then renders TabButton alone or inside a TabBar and compares its pixels with pictures
 * composed by hand in an ImageContext. The boxes computed for a 64 × 50 tab tell each rendering
 * test where the title and icon should land, so these tests rely on tabButtonBoxes agreeing with
 * what TabButton draws. The rendering tests cover selected and plain pictures, colours set from
 * outside, missing icons, hidden titles, the minimum height for a title, the fade after a touch,
 * and the background on taller strips.
 */
#include "kit/graphics/image_context.h"
#include "kit/ui/rendering.h"
#include "tabs/TabBar.h"
#include "tabs/TabButton.h"
#include "tabs/tab_button_boxes.h"
#include "tabs/tests/tabs_fixture.h"

namespace {

using kit::Rect;

// Compares all four channels, alpha included, each within the tolerance inclusive; the default of
// 0.02 absorbs rounding in scaled and blended pixels.
bool near(kit::Color a, kit::Color b, float tolerance = 0.02f) {
    return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
           std::abs(a.blue - b.blue) <= tolerance && std::abs(a.alpha - b.alpha) <= tolerance;
}

// Pixels of the image inside (or, with outside set, outside) the box that have the colour.
int countColour(const kit::Image& image, Rect box, kit::Color colour, bool outside = false) {
    int count = 0;
    for (int y = 0; y < image.pixelHeight(); ++y)
        for (int x = 0; x < image.pixelWidth(); ++x)
            if (box.contains({x + 0.5f, y + 0.5f}) != outside && near(image.pixel(x, y), colour)) ++count;
    return count;
}

// Puts the tab in a strip 50 high; the default minimum title height is derived from that height,
// as the height test shows.
std::shared_ptr<TabButton> makeTab(std::optional<std::string> icon, std::optional<std::string> title,
                                   Rect frame = {0, 0, 64, 50}) {
    auto tab = std::make_shared<TabButton>();
    tab->setFrame(frame);
    tab->setTabBarHeight(50);
    tab->setTabImageWithName(std::move(icon));
    tab->setTabTitle(std::move(title));
    return tab;
}

// Height of one line of the title font, measured in a 64-wide box; the rendering tests pass it to
// tabButtonBoxes as the title height.
float titleHeight() {
    return kit::measureText("首页", kit::Font::named("Helvetica-Bold", 11), {64, kit::kUnlimited},
                            kit::LineBreak::TruncateMiddle, 1)
        .height;
}

// Default title colours: a near-white for the selected tab and a mid grey for the plain one.
const kit::Color kSelectedTitle = kit::Color::white(0.961f);
const kit::Color kPlainTitle = kit::Color::white(0.461f);

TEST(TabButtonBoxesTest, TheWorkedExample) {
    // For the 64 × 50 frame the container is inset 4 at the sides, 6 at the top and 4 at the
    // bottom (6 + 40 = 46). The 13-high title sits at the container's foot (33 + 13 = 46), and the
    // icon area takes what is left above it less a 2-point gap (25 + 2 + 13 = 40). The 30 × 30
    // icon shrinks to 25 × 25 at x 19, about halfway across the 56-wide area.
    TabButtonBoxes b = tabButtonBoxes({0, 0, 64, 50}, {30, 30}, true, 13);
    EXPECT_EQ(b.container, Rect(4, 6, 56, 40));
    EXPECT_EQ(b.content, Rect(4, 6, 56, 40));
    EXPECT_EQ(b.titleBox, Rect(4, 33, 56, 13));
    EXPECT_EQ(b.iconArea, Rect(4, 6, 56, 25));
    EXPECT_EQ(b.iconBox, Rect(19, 6, 25, 25));
    EXPECT_EQ(b.flipLine, 37);
    EXPECT_EQ(b.iconDrawRect, Rect(19, 6, 25, 25));
}

TEST(TabButtonBoxesTest, HiddenTitlesMissingIconsAndOblongIcons) {
    struct Case {
        const char* what;
        kit::Size icon;
        bool titleShown;
        Rect titleBox, iconDrawRect;
    };
    // With the title hidden, a square icon is drawn at its own 30 × 30 in the container's middle
    // (centre 17 + 15 = 32 across, 11 + 15 = 26 down). With no icon, the 13-high title sits about
    // midway in the 6-to-46 container. A 40 × 20 icon is drawn 20 × 10, and a 20 × 40 icon keeps
    // its size, filling the container's height of 40.
    const Case cases[] = {
        {"title hidden: the icon centred in the container", {30, 30}, false, {4, 41, 56, 0}, {17, 11, 30, 30}},
        {"missing icon: the title alone, centred", {0, 0}, true, {4, 20, 56, 13}, {32, 19, 0, 0}},
        {"wide icon: no wider than it is high", {40, 20}, false, {4, 46, 56, 0}, {22, 21, 20, 10}},
        {"tall icon keeps its ratio", {20, 40}, false, {4, 46, 56, 0}, {22, 6, 20, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TabButtonBoxes b = tabButtonBoxes({0, 0, 64, 50}, c.icon, c.titleShown, 13);
        EXPECT_EQ(b.titleBox, c.titleBox);
        EXPECT_EQ(b.iconDrawRect, c.iconDrawRect);
    }
}

TEST(TabButtonBoxesTest, HighlightedNamesReplaceEveryPng) {
    const std::pair<const char*, const char*> cases[] = {
        {"home.png", "home_h.png"}, {"home", "home"}, {"a.png.png", "a_h.png_h.png"}, {"", ""}};
    for (auto [name, highlighted] : cases) EXPECT_EQ(highlightedImageName(name), highlighted) << name;
}

using TabButtonTest = TabsTest;

TEST_F(TabButtonTest, SelectedAndPlainPicturesPutBackgroundIconAndTitleColoursWhereTheyBelong) {
    // The title height is measured, not assumed, so the boxes below match the font actually
    // available.
    float L = titleHeight();
    ASSERT_GT(L, 0);
    auto icon = kit::Image::named("home.png");
    auto highlighted = kit::Image::named("home_h.png");
    auto background = kit::Image::named("tabitembg.jpg");
    ASSERT_TRUE(icon && highlighted && background);
    TabButtonBoxes boxes = tabButtonBoxes({0, 0, 64, 50}, icon->size(), true, L);

    auto tab = makeTab("home.png", "首页");
    tab->setSelected(true);
    auto selected = kit::renderToImage(*tab);
    ASSERT_TRUE(selected);
    // Pixels (1,1) and (62,48) lie clear of the icon and title, so they show only the background,
    // which the selected tab stretches over its whole frame.
    EXPECT_TRUE(near(selected->pixel(1, 1), background->pixel(1, 1))) << "background over the whole tab";
    EXPECT_TRUE(near(selected->pixel(62, 48), background->pixel(62, 48)));
    EXPECT_GT(countColour(*selected, boxes.titleBox, kSelectedTitle), 5) << "white title";

    // The expected icon region is the background with the highlighted icon drawn over it at
    // iconDrawRect; every pixel of that rectangle must match.
    kit::ImageContext expected({64, 50});
    expected.context().drawImage(*background, {0, 0, 64, 50});
    expected.context().drawImage(*highlighted, boxes.iconDrawRect);
    Rect iconBox = boxes.iconDrawRect;
    int differing = 0;
    for (int y = int(iconBox.minY()); y < int(iconBox.maxY()); ++y)
        for (int x = int(iconBox.minX()); x < int(iconBox.maxX()); ++x)
            if (!near(selected->pixel(x, y), expected.pixel(x, y))) ++differing;
    EXPECT_EQ(differing, 0) << "the highlighted icon in its box";

    tab->setSelected(false);
    auto plain = kit::renderToImage(*tab);
    // A plain tab draws no background, so its corner stays fully transparent.
    EXPECT_EQ(plain->pixel(1, 1).alpha, 0) << "no background when not selected";
    EXPECT_GT(countColour(*plain, boxes.titleBox, kPlainTitle), 5) << "grey title";
    EXPECT_EQ(countColour(*plain, boxes.titleBox, kSelectedTitle), 0);
    // Outside the title box, the plain picture must equal the normal icon drawn alone on a
    // transparent canvas.
    kit::ImageContext plainIcon({64, 50});
    plainIcon.context().drawImage(*icon, boxes.iconDrawRect);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 64; ++x) {
            if (boxes.titleBox.contains({x + 0.5f, y + 0.5f})) continue;
            ASSERT_TRUE(near(plain->pixel(x, y), plainIcon.pixel(x, y))) << "only the icon at " << x << "," << y;
        }
}

TEST_F(TabButtonTest, ColoursGivenByTheControllerReplaceTheDefaults) {
    auto tab = makeTab("home.png", "首页");
    // Pure red and blue are far from both default colours, so counting them proves the override
    // and not the default.
    tab->setTextColor(kit::Color::rgb(1, 0, 0));
    tab->setSelectedTextColor(kit::Color::rgb(0, 0, 1));
    TabButtonBoxes boxes = tabButtonBoxes({0, 0, 64, 50}, {30, 30}, true, titleHeight());
    EXPECT_GT(countColour(*kit::renderToImage(*tab), boxes.titleBox, kit::Color::rgb(1, 0, 0)), 5);
    tab->setSelected(true);
    EXPECT_GT(countColour(*kit::renderToImage(*tab), boxes.titleBox, kit::Color::rgb(0, 0, 1)), 5);
}

TEST_F(TabButtonTest, AMissingIconStillDrawsTheTitle) {
    // A name with no resource behind it and no name at all must behave alike, so the boxes are
    // computed with an empty icon size.
    for (std::optional<std::string> icon : {std::optional<std::string>("nosuch.png"), std::optional<std::string>()}) {
        auto tab = makeTab(icon, "首页");
        TabButtonBoxes boxes = tabButtonBoxes({0, 0, 64, 50}, {}, true, titleHeight());
        auto image = kit::renderToImage(*tab);
        EXPECT_GT(countColour(*image, boxes.titleBox, kPlainTitle), 5);
        // Counting grey outside the title box shows the missing icon left nothing else on the
        // picture.
        EXPECT_EQ(countColour(*image, boxes.titleBox, kPlainTitle, true), 0) << "nothing else drawn";
    }
}

TEST_F(TabButtonTest, AHiddenTitleCentresTheIcon) {
    auto icon = kit::Image::named("home.png");
    auto tab = makeTab("home.png", "首页");
    tab->setTitleIsHidden(true);
    auto image = kit::renderToImage(*tab);
    kit::ImageContext expected({64, 50});
    // This is the rectangle from the hidden-title case of the box tests: the icon at 30 × 30 in
    // the middle of the container.
    expected.context().drawImage(*icon, {17, 11, 30, 30});
    int differing = 0;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 64; ++x)
            if (!near(image->pixel(x, y), expected.pixel(x, y))) ++differing;
    EXPECT_EQ(differing, 0);
}

TEST_F(TabButtonTest, TheTitleShowsOnlyOnTabsTallEnough) {
    struct Case {
        float minimum;
        float height;
        bool shown;
    };
    // With the strip height of 50 set by makeTab, an unset minimum reads back as 49. In both pairs
    // of cases the title shows at one point below the minimum and vanishes at two below.
    const Case cases[] = {{0, 48, true}, {0, 47, false}, {40, 39, true}, {40, 38, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "minimum " << c.minimum << ", height " << c.height);
        auto tab = makeTab(std::nullopt, "首页", {0, 0, 64, c.height});
        // A minimum of 0 stays unset, so the default is what gets tested.
        if (c.minimum != 0) tab->setMinimumHeightToDisplayTitle(c.minimum);
        tab->setTextColor(kit::Color::rgb(1, 0, 0));
        int red = countColour(*kit::renderToImage(*tab), {0, 0, 64, c.height}, kit::Color::rgb(1, 0, 0));
        EXPECT_EQ(red > 0, c.shown);
        EXPECT_EQ(tab->minimumHeightToDisplayTitle(), c.minimum == 0 ? 49 : c.minimum)
            << "0 becomes the strip's height less one";
    }
}

TEST_F(TabButtonTest, ATouchSelectsFirstThenFadesInTheNewPicture) {
    auto window = std::make_shared<kit::Window>(kit::Rect(0, 0, 320, 480));
    window->makeKeyAndVisible();
    auto bar = std::make_shared<TabBar>(kit::Rect(0, 430, 320, 50));
    window->addSubview(bar);
    TabBar::Tabs tabs{makeTab("home.png", "首页"), makeTab("libao.png", "礼包")};
    bar->setTabs(tabs);
    bar->layoutIfNeeded();
    bool selectedWhenTold = false;
    class Selecting : public TabBarDelegate {
    public:
        explicit Selecting(bool& seen) : seen_(seen) {}
        void didSelectTabAtIndex(TabBar& bar, int index) override {
            // Read before setSelectedTab, so true means the touch had not started the fade when it
            // was reported.
            seen_ = !bar.tabs()[index]->isFading();
            bar.setSelectedTab(bar.tabs()[index]);
        }
        bool& seen_;
    };
    auto delegate = std::make_shared<Selecting>(selectedWhenTold);
    bar->setDelegate(delegate);
    bar->setSelectedTab(tabs[0]);
    // Rendering once first means the needsDisplay flags read after the touch come from the touch
    // alone.
    kit::renderToImage(*bar);

    // x 200 lies in the right half of the strip, inside tab 1 of the two.
    window->sendTouch({200, 450});
    EXPECT_TRUE(selectedWhenTold) << "the selection comes before the fade";
    EXPECT_TRUE(tabs[1]->isSelected());
    EXPECT_TRUE(tabs[1]->isFading());
    EXPECT_TRUE(tabs[1]->needsDisplay());
    EXPECT_FALSE(tabs[0]->isFading()) << "the tab cleared by the strip just redraws";
    EXPECT_TRUE(tabs[0]->needsDisplay());

    // Runs the run loop until the fade ends or the 5 allowed run out.
    EXPECT_TRUE(kit::RunLoop::runUntil([&] { return !tabs[1]->isFading(); }, 5)) << "the fade ends";
    auto image = kit::renderToImage(*tabs[1]);
    auto background = kit::Image::named("tabitembg.jpg");
    EXPECT_TRUE(near(image->pixel(1, 1), background->pixel(1, 1))) << "the fade ends on the selected picture";

    // A slow fade just begun still shows the picture it replaces, the selected one,
    // although the tab is plain now.
    bar->setSelectedTab(tabs[0]);
    // Tab 1 is now plain; rendered at once, a fade of 60 that has just begun must still show the
    // selected background it starts from.
    tabs[1]->animateContentWithDuration(60);
    EXPECT_TRUE(near(kit::renderToImage(*tabs[1])->pixel(1, 1), background->pixel(1, 1), 0.05f));
}

TEST_F(TabButtonTest, TheSelectedBackgroundCoversTheWholeTabOnTallerStrips) {
    auto background = kit::Image::named("tabitembg.jpg");
    ASSERT_TRUE(background);
    // 50 matches the strip height set by makeTab; 70 checks that once setTabBarHeight matches, the
    // background stretches over the taller tab.
    for (float height : {50.f, 70.f}) {
        SCOPED_TRACE(height);
        auto tab = makeTab(std::nullopt, std::nullopt, {0, 0, 64, height});
        tab->setTabBarHeight(height);
        tab->setSelected(true);
        auto image = kit::renderToImage(*tab);
        kit::ImageContext expected({64, height});
        expected.context().drawImage(*background, {0, 0, 64, height});
        for (int y : {1, int(height) / 2, int(height) - 2})
            EXPECT_TRUE(near(image->pixel(32, y), expected.pixel(32, y))) << "row " << y;
    }
}

}  // namespace
