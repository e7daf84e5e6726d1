/*
 * Checks the tray's menu and icon handlers against a HeadlessApp, reading the ordered list of
 * shell calls it records. Menu items are compared by id, text and enabled state. Each menu id is
 * then driven through on_tray_menu_event to see which windows are shown, focused, created or
 * hidden, and how a failed shell step affects the steps after it. Icon events go through
 * on_tray_icon_event, where only a released left click acts on main. Widget recipes come from the
 * window table through find_widget and widget_window.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "main/tray.hpp"
#include "main/windows.hpp"
#include "shell/headless/headless_app.hpp"

using namespace bramm;

namespace {

WindowSpec plain(const std::string& label) {
    WindowSpec s;
    s.label = label;
    return s;
}

// Counts exact matches of one recorded call, such as create project-selector.
long count(const std::vector<std::string>& calls, const std::string& entry) {
    return std::count(calls.begin(), calls.end(), entry);
}

// All events come from the same icon id; only kind, button and state vary.
TrayIconEvent event(TrayEventKind kind, MouseButton button, ButtonState state) {
    return TrayIconEvent{"tray-1", kind, button, state};
}

} // namespace

// The two separators are the only disabled items.
TEST(TrayMenu, ElevenItemsWithTheirIdsLabelsAndStates) {
    std::vector<std::tuple<std::string, std::string, bool>> expected = {
        {"show", "Show Dashboard", true},
        {"select-project", "Select Project...", true},
        {"sep1", "-- Widgets --", false},
        {"toggle-widget-turn-count", "Toggle Turn Count", true},
        {"toggle-widget-hook-status", "Toggle Hook Status", true},
        {"toggle-widget-quick-actions", "Toggle Quick Actions", true},
        {"toggle-widget-bramm", "Toggle Bramm", true},
        {"sep2", "------------", false},
        {"show-all-widgets", "Show All Widgets", true},
        {"hide-all-widgets", "Hide All Widgets", true},
        {"quit", "Quit TavrickBRAMM", true},
    };
    // Items are compared position by position, so their order matters. For toggle items, substr(7)
    // drops the seven characters of toggle- and looks up the rest, such as widget-bramm.
    auto items = tray_menu_items();
    ASSERT_EQ(items.size(), expected.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].id, std::get<0>(expected[i]));
        EXPECT_EQ(items[i].text, std::get<1>(expected[i]));
        EXPECT_EQ(items[i].enabled, std::get<2>(expected[i]));
    }
    // Every toggle item names a widget of the window table.
    for (const auto& item : items)
        if (item.id.starts_with("toggle-")) EXPECT_TRUE(find_widget(item.id.substr(7))) << item.id;
}

// The expected calls have no unminimize step, so the restore comes from focusing alone.
TEST(TrayMenu, ShowDashboardShowsAndFocusesWithoutARestoreRequest) {
    HeadlessApp app;
    app.add_window(plain("main"), false);
    app.set_minimized("main", true);
    on_tray_menu_event(app, "show");
    EXPECT_EQ(app.calls(), (std::vector<std::string>{"show main", "set_focus main"}));
    // Focusing a minimized window brings it back, as the desktop shell's focus does.
    EXPECT_FALSE(app.window("main")->minimized);
    EXPECT_TRUE(app.window("main")->focused);
}

// Without main nothing is created.
TEST(TrayMenu, ShowDashboardAfterMainClosedDoesNothing) {
    HeadlessApp app;
    on_tray_menu_event(app, "show");
    EXPECT_TRUE(app.calls().empty());
    EXPECT_FALSE(app.window("main"));
}

// The first request creates the selector centred with no position and focuses it. Once the window
// exists, a later request shows and focuses it instead of creating a second one.
TEST(TrayMenu, SelectProjectCreatesCentredThenBringsForward) {
    HeadlessApp app;
    on_tray_menu_event(app, "select-project");
    auto w = app.window("project-selector");
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->recipe.centered);
    EXPECT_FALSE(w->recipe.position);
    EXPECT_TRUE(w->focused);
    ASSERT_TRUE(app.hide("project-selector"));

    on_tray_menu_event(app, "select-project");
    auto calls = app.calls();
    EXPECT_EQ(count(calls, "create project-selector"), 1);
    EXPECT_EQ(calls[calls.size() - 2], "show project-selector");
    EXPECT_EQ(calls.back(), "set_focus project-selector");
    EXPECT_TRUE(app.window("project-selector")->visible);
}

// The failed creation is the only call made; focus is not tried on a window that does not exist.
TEST(TrayMenu, SelectProjectCreationFailureTriesNoFocus) {
    HeadlessApp app;
    app.fail_next("create", "project-selector", "no");
    on_tray_menu_event(app, "select-project");
    EXPECT_EQ(app.calls(), (std::vector<std::string>{"create project-selector"}));
}

// Widgets are visited in table order. A visible one gets only the query, a hidden one is shown and
// focused, and a missing one is created and focused without a query. The created bramm widget
// takes its table position, 50,580.
TEST(TrayMenu, ShowAllWidgetsLeavesVisibleOnesAlone) {
    HeadlessApp app;
    app.add_window(widget_window(*find_widget("widget-turn-count")), true);
    app.add_window(widget_window(*find_widget("widget-hook-status")), true);
    app.add_window(widget_window(*find_widget("widget-quick-actions")), false);
    on_tray_menu_event(app, "show-all-widgets");
    auto calls = app.calls();
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "is_visible widget-turn-count", "is_visible widget-hook-status",
                         "is_visible widget-quick-actions", "show widget-quick-actions",
                         "set_focus widget-quick-actions", "create widget-bramm",
                         "set_focus widget-bramm"}));
    EXPECT_EQ(app.window("widget-bramm")->recipe.position, (std::pair{50.0, 580.0}));
}

// A failed creation for one widget does not stop the loop, so the later widgets are still created.
TEST(TrayMenu, ShowAllWidgetsGoesOnAfterAFailure) {
    HeadlessApp app;
    app.add_window(widget_window(*find_widget("widget-hook-status")), true);
    app.fail_next("create", "widget-turn-count", "no");
    app.fail_next("is_visible", "widget-hook-status", "query failed");
    on_tray_menu_event(app, "show-all-widgets");
    EXPECT_FALSE(app.window("widget-turn-count"));
    // A failed visibility query counts as hidden: shown and focused.
    auto calls = app.calls();
    EXPECT_EQ(count(calls, "show widget-hook-status"), 1);
    EXPECT_TRUE(app.window("widget-quick-actions"));
    EXPECT_TRUE(app.window("widget-bramm"));
}

// Only existing table widgets are hidden; main and the selector stay visible. Hides follow table
// order, turn-count before bramm even though bramm was added first, and a failed hide does not
// stop the next one.
TEST(TrayMenu, HideAllWidgetsTouchesOnlyExistingWidgets) {
    HeadlessApp app;
    app.add_window(plain("main"));
    app.add_window(plain("project-selector"));
    on_tray_menu_event(app, "hide-all-widgets");
    EXPECT_TRUE(app.calls().empty());

    app.add_window(widget_window(*find_widget("widget-bramm")));
    app.add_window(widget_window(*find_widget("widget-turn-count")));
    app.fail_next("hide", "widget-turn-count", "no");
    on_tray_menu_event(app, "hide-all-widgets");
    EXPECT_EQ(app.calls(),
              (std::vector<std::string>{"hide widget-turn-count", "hide widget-bramm"}));
    EXPECT_FALSE(app.window("widget-bramm")->visible);
    EXPECT_TRUE(app.window("main")->visible);
    EXPECT_TRUE(app.window("project-selector")->visible);
}

// Tray toggles behave like the toggle_widget command: create and focus, then hide, then show and
// focus, with a single create call.
TEST(TrayMenu, ToggleCreatesHidesAndShowsTheSameWindow) {
    HeadlessApp app;
    on_tray_menu_event(app, "toggle-widget-quick-actions");
    ASSERT_TRUE(app.window("widget-quick-actions"));
    EXPECT_TRUE(app.window("widget-quick-actions")->focused);
    on_tray_menu_event(app, "toggle-widget-quick-actions");
    EXPECT_FALSE(app.window("widget-quick-actions")->visible);
    on_tray_menu_event(app, "toggle-widget-quick-actions");
    EXPECT_TRUE(app.window("widget-quick-actions")->visible);
    EXPECT_TRUE(app.window("widget-quick-actions")->focused);
    EXPECT_EQ(count(app.calls(), "create widget-quick-actions"), 1);
}

// Ids are matched exactly and case-sensitively, and toggle ids reach only table widgets. None of
// these ids makes a shell call or asks for an exit: toggling main or the selector, an empty or
// trailing-space label, a separator, or Show.
TEST(TrayMenu, IdsThatNameNoWidgetDoNothing) {
    HeadlessApp app;
    app.add_window(plain("main"));
    for (std::string id : {"toggle-main", "toggle-project-selector", "toggle-", "toggle-widget-",
                           "sep1", "sep2", "Show", "toggle-widget-bramm "})
        on_tray_menu_event(app, id);
    EXPECT_TRUE(app.calls().empty());
    EXPECT_FALSE(app.exit_code());
}

// Quit asks for exit code 0 even with a window open.
TEST(TrayMenu, QuitAsksForExitZero) {
    HeadlessApp app;
    app.add_window(plain("project-selector"));
    on_tray_menu_event(app, "quit");
    EXPECT_EQ(app.exit_code(), 0);
}

// A released left click calls unminimize, show and set_focus on main, in that order, and a failed
// unminimize does not stop the rest. The order differs from the second-instance handler's show,
// unminimize, focus.
TEST(TrayIcon, ReleasedLeftClickRestoresShowsAndFocusesMain) {
    HeadlessApp app;
    app.add_window(plain("main"), false);
    app.set_minimized("main", true);
    app.fail_next("unminimize", "main", "no");
    on_tray_icon_event(app, event(TrayEventKind::Click, MouseButton::Left, ButtonState::Up));
    EXPECT_EQ(app.calls(),
              (std::vector<std::string>{"unminimize main", "show main", "set_focus main"}));
    EXPECT_TRUE(app.window("main")->visible);
}

// Only a Click with the left button released acts. Presses, other buttons, double clicks and
// pointer enter, move and leave events are ignored.
TEST(TrayIcon, EveryOtherEventIsIgnored) {
    HeadlessApp app;
    app.add_window(plain("main"), false);
    on_tray_icon_event(app, event(TrayEventKind::Click, MouseButton::Left, ButtonState::Down));
    on_tray_icon_event(app, event(TrayEventKind::Click, MouseButton::Right, ButtonState::Up));
    on_tray_icon_event(app, event(TrayEventKind::Click, MouseButton::Middle, ButtonState::Up));
    on_tray_icon_event(app, event(TrayEventKind::DoubleClick, MouseButton::Left, ButtonState::Up));
    on_tray_icon_event(app, event(TrayEventKind::Enter, MouseButton::Left, ButtonState::Up));
    on_tray_icon_event(app, event(TrayEventKind::Move, MouseButton::Left, ButtonState::Up));
    on_tray_icon_event(app, event(TrayEventKind::Leave, MouseButton::Left, ButtonState::Up));
    EXPECT_TRUE(app.calls().empty());
}

// Without main the click creates nothing.
TEST(TrayIcon, LeftClickWithoutMainDoesNothing) {
    HeadlessApp app;
    on_tray_icon_event(app, event(TrayEventKind::Click, MouseButton::Left, ButtonState::Up));
    EXPECT_TRUE(app.calls().empty());
}
