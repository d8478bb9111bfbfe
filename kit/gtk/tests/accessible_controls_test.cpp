// The screen reader's view of the stage: one GTK widget per model element, with
// the element's role, name and state, whose activation taps the model's view.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "kit/foundation/run_loop.h"
#include "kit/gtk/stage.h"
#include "kit/gtk/tests/stage_window_fixture.h"
#include "kit/ui/alert.h"
#include "kit/ui/application.h"
#include "kit/ui/button.h"
#include "kit/ui/label.h"
#include "kit/ui/window.h"

namespace kit::gtk {
namespace {

// Empty when the property, state or role is as expected, else what GTK holds.
std::string mismatch(char* difference) {
    // A null from GTK means the check passed and becomes the empty string; otherwise the text is
    // copied before the GLib buffer is freed, so callers can compare it with "" and own nothing.
    std::string text = difference ? difference : "";
    g_free(difference);
    return text;
}

// Each tab is 64 by 49 at the top of its parent, so tabs at x 0 and 65 sit side by side with a
// one-point gap; the Tab role is what makes the stage give it a GTK tab control.
std::shared_ptr<Button> tab(const std::string& title, float x) {
    auto button = std::make_shared<Button>(Rect(x, 0, 64, 49));
    button->setTitle(title);
    button->setAccessibilityRole(AccessibilityRole::Tab);
    return button;
}

class AccessibleControlsTest : public StageWindowTest {
protected:
    static void SetUpTestSuite() { gtk_init(); }
    // Animations become immediate before the fixture's own setup, so model changes such as the
    // alert appearing settle at once; TearDown restores the flag only after the fixture is torn
    // down.
    void SetUp() override {
        View::setAnimationsImmediate(true);
        StageWindowTest::SetUp();

        // The strip is as tall as its tabs, 49, so both tabs lie wholly inside it.
        strip = std::make_shared<View>(Rect(0, 431, 320, 49));
        strip->setAccessibilityRole(AccessibilityRole::TabList);
        home = tab("首页", 0);
        gifts = tab("礼包", 65);
        home->setSelected(true);
        strip->addSubview(home);
        strip->addSubview(gifts);
        title = std::make_shared<Label>(Rect(10, 20, 200, 44));
        title->setText("游戏礼包");
        title->setAccessibilityRole(AccessibilityRole::Heading);
        share = std::make_shared<Button>(Rect(280, 25, 30, 23));
        share->setAccessibilityLabel("分享");
        window->addSubview(title);
        window->addSubview(share);
        window->addSubview(strip);
        // The tests read controls right after setup, so the stage is synced here rather than
        // waiting for a scheduled sync.
        stage->sync();
    }
    void TearDown() override {
        StageWindowTest::TearDown();
        View::setAnimationsImmediate(false);
    }
    GtkAccessible* accessible(const View& view) const {
        // Null means the stage holds no control for the view, as while an alert covers it or the
        // window is hidden.
        GtkWidget* widget = stage->accessibleControls().widgetFor(view);
        return widget ? GTK_ACCESSIBLE(widget) : nullptr;
    }

    std::shared_ptr<View> strip;
    std::shared_ptr<Button> home, gifts, share;
    std::shared_ptr<Label> title;
};

TEST_F(AccessibleControlsTest, EachElementHasItsRoleNameAndState) {
    struct Case {
        const View* view;
        GtkAccessibleRole role;
        const char* name;  // null: no name to check
    } cases[] = {
        {strip.get(), GTK_ACCESSIBLE_ROLE_TAB_LIST, nullptr},
        {home.get(), GTK_ACCESSIBLE_ROLE_TAB, "首页"},
        {gifts.get(), GTK_ACCESSIBLE_ROLE_TAB, "礼包"},
        {title.get(), GTK_ACCESSIBLE_ROLE_HEADING, "游戏礼包"},
        {share.get(), GTK_ACCESSIBLE_ROLE_BUTTON, "分享"},
    };
    // ASSERT ends the test at a missing widget before its role is queried; the label is checked
    // only for cases that give a name.
    for (const auto& c : cases) {
        GtkAccessible* a = accessible(*c.view);
        ASSERT_NE(a, nullptr) << c.name;
        EXPECT_TRUE(gtk_test_accessible_has_role(a, c.role)) << c.name;
        if (c.name) {
            EXPECT_EQ(mismatch(gtk_test_accessible_check_property(a, GTK_ACCESSIBLE_PROPERTY_LABEL, c.name)), "");
        }
    }
    // The tabs are inside the strip's widget; nothing of them takes the pointer or shows.
    EXPECT_EQ(gtk_widget_get_parent(GTK_WIDGET(accessible(*home))), GTK_WIDGET(accessible(*strip)));
    // The control takes no pointer hits, no focus and is fully transparent, so clicks still reach
    // the drawn layers while only the screen reader sees it.
    EXPECT_FALSE(gtk_widget_get_can_target(GTK_WIDGET(accessible(*home))));
    EXPECT_FALSE(gtk_widget_get_focusable(GTK_WIDGET(accessible(*home))));
    EXPECT_EQ(gtk_widget_get_opacity(GTK_WIDGET(accessible(*home))), 0);

    // These states follow SetUp, where only home was selected.
    EXPECT_EQ(mismatch(gtk_test_accessible_check_state(accessible(*home), GTK_ACCESSIBLE_STATE_SELECTED, TRUE)), "");
    EXPECT_EQ(mismatch(gtk_test_accessible_check_state(accessible(*gifts), GTK_ACCESSIBLE_STATE_SELECTED, FALSE)), "");
}

TEST_F(AccessibleControlsTest, FollowsTheModelAndKeepsItsWidgets) {
    // Keeping this pointer lets the test check that sync updates the existing control in place
    // instead of making a new one.
    GtkWidget* homeWidget = GTK_WIDGET(accessible(*home));
    home->setSelected(false);
    gifts->setSelected(true);
    title->setText("开服表");
    share->setEnabled(false);
    stage->sync();
    EXPECT_EQ(GTK_WIDGET(accessible(*home)), homeWidget);
    EXPECT_EQ(mismatch(gtk_test_accessible_check_state(accessible(*home), GTK_ACCESSIBLE_STATE_SELECTED, FALSE)), "");
    EXPECT_EQ(mismatch(gtk_test_accessible_check_state(accessible(*gifts), GTK_ACCESSIBLE_STATE_SELECTED, TRUE)), "");
    EXPECT_EQ(mismatch(gtk_test_accessible_check_property(accessible(*title), GTK_ACCESSIBLE_PROPERTY_LABEL, "开服表")),
              "");
    EXPECT_EQ(mismatch(gtk_test_accessible_check_state(accessible(*share), GTK_ACCESSIBLE_STATE_DISABLED, TRUE)), "");

    // An alert hides the screen beneath; once it is gone the same widgets return.
    auto alert = std::make_shared<AlertView>("", "内容已复制到剪切板，请立即激活。", std::weak_ptr<AlertViewDelegate>{},
                                             "确定");
    alert->show();
    // Showing the alert alone changes no controls; this sync replaces the window's controls with
    // the alert's.
    stage->sync();
    EXPECT_EQ(accessible(*home), nullptr);
    GtkAccessible* alertWidget = accessible(*alert);
    ASSERT_NE(alertWidget, nullptr);
    EXPECT_TRUE(gtk_test_accessible_has_role(alertWidget, GTK_ACCESSIBLE_ROLE_ALERT_DIALOG));
    EXPECT_EQ(mismatch(gtk_test_accessible_check_property(alertWidget, GTK_ACCESSIBLE_PROPERTY_LABEL,
                                                          "内容已复制到剪切板，请立即激活。")),
              "");
    // The alert's first button is its only one, the one titled at construction; its control must
    // sit inside the alert's.
    GtkAccessible* ok = accessible(*alert->buttons()[0]);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(gtk_widget_get_parent(GTK_WIDGET(ok)), GTK_WIDGET(alertWidget));
    EXPECT_EQ(mismatch(gtk_test_accessible_check_property(ok, GTK_ACCESSIBLE_PROPERTY_LABEL, "确定")), "");

    gtk_widget_activate(GTK_WIDGET(ok));  // the screen reader's click closes the alert
    // The activation reaches the model through the run loop, so the loop is spun, with 5 as the
    // limit, until the alert reports hidden.
    ASSERT_TRUE(RunLoop::runUntil([&] { return !alert->isVisible(); }, 5));
    stage->sync();
    EXPECT_EQ(accessible(*alert), nullptr);
    EXPECT_NE(accessible(*home), nullptr);

    // Hiding the window removes every control, leaving the container widget with no children at
    // all.
    window->setHidden(true);
    stage->sync();
    EXPECT_EQ(accessible(*strip), nullptr);
    EXPECT_EQ(gtk_widget_get_first_child(stage->accessibleControls().widget()), nullptr);
}

TEST_F(AccessibleControlsTest, ActivationTapsTheModelsView) {
    int tapped = 0;
    gifts->addTarget(ControlEventTouchUpInside, [&] { ++tapped; });
    gtk_widget_activate(GTK_WIDGET(accessible(*gifts)));
    // The tap arrives through the run loop, not during the activate call, so the count is awaited
    // rather than checked at once.
    ASSERT_TRUE(RunLoop::runUntil([&] { return tapped == 1; }, 5));

    // A disabled control takes no taps: once a later activation of another tab
    // has arrived, the disabled one's has come to nothing.
    int homeTapped = 0;
    home->addTarget(ControlEventTouchUpInside, [&] { ++homeTapped; });
    // The disabled state reaches the controls only through the following sync.
    gifts->setEnabled(false);
    stage->sync();
    // The disabled tab is activated first, so once home's later tap has arrived, any tap from
    // gifts would already have been counted.
    gtk_widget_activate(GTK_WIDGET(accessible(*gifts)));
    gtk_widget_activate(GTK_WIDGET(accessible(*home)));
    ASSERT_TRUE(RunLoop::runUntil([&] { return homeTapped == 1; }, 5));
    // Still 1, from the first activation alone.
    EXPECT_EQ(tapped, 1);
}

}  // namespace
}  // namespace kit::gtk
