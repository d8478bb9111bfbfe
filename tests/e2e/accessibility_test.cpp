// The running client as a screen reader finds it over AT-SPI: the tab strip's
// tabs with their names and selection, the bar's title and picture buttons by
// name, and a tab selected through its accessible action.
#include <gtest/gtest.h>
#include <atspi/atspi.h>
#include <functional>
#include "tests/support/harness.h"

using e2e::Client;
using e2e::Devsite;
using nlohmann::json;

namespace {

// One accessible object as Tree reads it: its role, its name and whether its state set holds
// SELECTED.
struct Node {
    AtspiRole role;
    std::string name;
    bool selected;
    AtspiAccessible* object;  // owned by the tree it came from
};

// Takes ownership of a string returned by AT-SPI, frees it with g_free and turns null into an
// empty string.
std::string text(gchar* owned) {
    std::string value = owned ? owned : "";
    g_free(owned);
    return value;
}

// The accessible tree of one application, read afresh (the library's cache knows
// nothing of changes since it has no main loop here to hear them).
class Tree {
public:
    // Clears the desktop's cache so each Tree sees the client's current state. Every application
    // object is kept for release, but only the one whose process id matches pid is walked.
    explicit Tree(int pid) {
        AtspiAccessible* desktop = atspi_get_desktop(0);
        atspi_accessible_clear_cache(desktop);
        int apps = atspi_accessible_get_child_count(desktop, nullptr);
        for (int i = 0; i < apps; ++i) {
            AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
            if (!app) continue;
            keep(app);
            if (static_cast<int>(atspi_accessible_get_process_id(app, nullptr)) == pid) walk(app, 0);
        }
        g_object_unref(desktop);
    }
    // Releases every kept object, applications and descendants alike; copying is deleted because
    // two copies would unref the same objects twice.
    ~Tree() {
        for (auto* object : kept_) g_object_unref(object);
    }
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;

    const std::vector<Node>& nodes() const { return nodes_; }
    // Returns the first match in walk order, or null; the pointer is valid only while the Tree
    // lives.
    const Node* find(AtspiRole role, const std::string& name) const {
        for (const auto& node : nodes_)
            if (node.role == role && node.name == name) return &node;
        return nullptr;
    }
    // Names come in depth-first walk order, which the test compares with the tab order on screen.
    std::vector<std::string> names(AtspiRole role) const {
        std::vector<std::string> found;
        for (const auto& node : nodes_)
            if (node.role == role) found.push_back(node.name);
        return found;
    }
    std::string dump() const {
        std::string out;
        for (const auto& node : nodes_)
            out += text(atspi_role_get_name(node.role)) + " '" + node.name + "'" + (node.selected ? " selected" : "") +
                   "\n";
        return out;
    }

private:
    void keep(AtspiAccessible* object) { kept_.push_back(object); }
    void walk(AtspiAccessible* object, int depth) {
        AtspiRole role = atspi_accessible_get_role(object, nullptr);
        // The state set is a new reference and is released at once; a null set counts as not
        // selected.
        AtspiStateSet* states = atspi_accessible_get_state_set(object);
        bool selected = states && atspi_state_set_contains(states, ATSPI_STATE_SELECTED);
        if (states) g_object_unref(states);
        // The node is recorded before the depth and role checks, so a web document or a node
        // deeper than 20 is listed even though its children are not.
        nodes_.push_back({role, text(atspi_accessible_get_name(object, nullptr)), selected, object});
        // The pages' own trees are WebKit's, and deep: the client's controls lie outside them.
        if (depth > 20 || role == ATSPI_ROLE_DOCUMENT_WEB) return;
        int count = atspi_accessible_get_child_count(object, nullptr);
        for (int i = 0; i < count; ++i) {
            AtspiAccessible* child = atspi_accessible_get_child_at_index(object, i, nullptr);
            if (!child) continue;
            // Kept before walking, so the destructor releases each child whatever the walk below
            // it finds.
            keep(child);
            walk(child, depth + 1);
        }
    }
    std::vector<AtspiAccessible*> kept_;
    std::vector<Node> nodes_;
};

}  // namespace

TEST(Accessibility, AScreenReaderReadsTheTabsAndSelectsOneByItsAction) {
    if (!std::getenv("DISPLAY") || !std::getenv("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "needs the test session's display and bus";
    ASSERT_EQ(atspi_init(), 0);
    Devsite site;
    // GTK speaks to the accessibility bus unless told not to.
    Client client({.configPath = site.configPath(), .dataDir = e2e::launchedBeforeDataDir(), .env = {{"GTK_A11Y", "atspi"}}});
    // Waits for the client to report the tab root with the first tab selected before reading its
    // tree.
    ASSERT_TRUE(client.waitForState([](const json& s) { return s["root"] == "tabs" && s["selectedTab"] == 0; }, 60))
        << client.errorOutput();

    const std::vector<std::string> tabs{"首页", "礼包", "开服", "游戏", "好玩"};
    std::string last;
    // Rebuilds the tree on each poll and keeps its dump in last, so a timeout prints what was
    // seen. It requires the five tab names in order, the first selected, an unnamed tab list, the
    // heading and three named push buttons.
    auto readsHome = [&] {
        Tree tree(client.pid());
        last = tree.dump();
        const Node* home = tree.find(ATSPI_ROLE_PAGE_TAB, "首页");
        return tree.names(ATSPI_ROLE_PAGE_TAB) == tabs && home && home->selected &&
               tree.find(ATSPI_ROLE_PAGE_TAB_LIST, "") && tree.find(ATSPI_ROLE_HEADING, "咔咔玩家圈") &&
               tree.find(ATSPI_ROLE_PUSH_BUTTON, "分享") && tree.find(ATSPI_ROLE_PUSH_BUTTON, "搜索") &&
               tree.find(ATSPI_ROLE_PUSH_BUTTON, "我的账号");
    };
    ASSERT_TRUE(e2e::waitUntil(readsHome, 30)) << last;

    {
        // Scoped so the Tree and the objects it holds are released once the action is done.
        Tree tree(client.pid());
        const Node* kaifu = tree.find(ATSPI_ROLE_PAGE_TAB, "开服");
        ASSERT_NE(kaifu, nullptr);
        AtspiAction* action = atspi_accessible_get_action_iface(kaifu->object);
        ASSERT_NE(action, nullptr) << "the tab has no action";
        ASSERT_GE(atspi_action_get_n_actions(action, nullptr), 1);
        GError* error = nullptr;
        // Only action 0 is invoked; a GError, if set, supplies the failure message and is then
        // freed.
        EXPECT_TRUE(atspi_action_do_action(action, 0, &error)) << (error ? error->message : "");
        if (error) g_error_free(error);
        g_object_unref(action);
    }
    // The acted-on name is third in tabs, index 2, so the client's state must show that index
    // selected.
    ASSERT_TRUE(client.waitForState([](const json& s) { return s["selectedTab"] == 2; }, 10));
    ASSERT_TRUE(e2e::waitUntil(
        [&] {
            // The tree can lag behind the reported state, so it is polled until the selection has
            // moved to the third tab and off the first and the new heading appears.
            Tree tree(client.pid());
            last = tree.dump();
            const Node* kaifu = tree.find(ATSPI_ROLE_PAGE_TAB, "开服");
            const Node* home = tree.find(ATSPI_ROLE_PAGE_TAB, "首页");
            return kaifu && kaifu->selected && home && !home->selected && tree.find(ATSPI_ROLE_HEADING, "开服表");
        },
        30))
        << last;
}
