/*
 * Exercises the toggle_widget command on a HeadlessApp that starts with a visible main window.
 * Requests go through the JSON dispatcher with a label argument, and each reply is a JSON string
 * naming what happened: created, hidden or visible. A labelled window that exists is hidden when
 * visible, and shown and focused otherwise. A missing window is created from the window table only
 * if its label is listed there, which main is not. The tests also pin which shell failures are
 * reported and the route built from a widget label.
 */
#include <gtest/gtest.h>

#include "main/windows.hpp"
#include "support/scratch.hpp"

using namespace bramm;
using namespace bramm::test;

namespace {

std::shared_ptr<HeadlessApp> app_with_main() {
    auto app = std::make_shared<HeadlessApp>();
    WindowSpec main;
    main.label = "main";
    main.title = "TavrickBRAMM";
    app->add_window(main);
    return app;
}

// Builds the argument object with a single label key and passes the app, so the command acts on
// this headless backend.
Result<std::string> toggle(const std::shared_ptr<HeadlessApp>& app, const std::string& label) {
    return call("toggle_widget", json::Value{{"label", label}}.dump(), app);
}

} // namespace

// One row of the window table: label, title, route, size and top-left position.
struct WidgetCase {
    std::string label, title, route;
    double width, height, x, y;
};

// Lets gtest print a case by its label in failure messages instead of raw bytes.
void PrintTo(const WidgetCase& c, std::ostream* os) { *os << c.label; }

class ToggleWidgetCreates : public ::testing::TestWithParam<WidgetCase> {};

// Every table widget is created frameless, always on top and fixed in size, at its table position
// rather than centred, and is left visible and focused.
TEST_P(ToggleWidgetCreates, WidgetAtItsTablePlaceWithTheRecipe) {
    const auto& c = GetParam();
    auto app = app_with_main();
    auto r = toggle(app, c.label);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, "\"created\"");
    auto w = app->window(c.label);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->recipe.route, c.route);
    EXPECT_EQ(w->recipe.title, c.title);
    EXPECT_EQ(w->recipe.width, c.width);
    EXPECT_EQ(w->recipe.height, c.height);
    ASSERT_TRUE(w->recipe.position);
    EXPECT_EQ(w->recipe.position->first, c.x);
    EXPECT_EQ(w->recipe.position->second, c.y);
    EXPECT_FALSE(w->recipe.decorations);
    EXPECT_TRUE(w->recipe.always_on_top);
    EXPECT_FALSE(w->recipe.resizable);
    EXPECT_FALSE(w->recipe.maximizable);
    EXPECT_FALSE(w->recipe.centered);
    EXPECT_TRUE(w->visible);
    EXPECT_TRUE(w->focused);
}

// Here project-selector is placed at 400,150, while the tray's Select Project creates the same
// label centred with no position.
INSTANTIATE_TEST_SUITE_P(
    Table, ToggleWidgetCreates,
    ::testing::Values(
        WidgetCase{"widget-turn-count", "Turn Count", "/#/widget/turn-count", 240, 190, 50, 100},
        WidgetCase{"widget-hook-status", "Hook Status", "/#/widget/hook-status", 240, 120, 50, 300},
        WidgetCase{"widget-quick-actions", "Quick Actions", "/#/widget/quick-actions", 240, 140,
                   50, 430},
        WidgetCase{"widget-bramm", "Bramm", "/#/widget/bramm", 140, 160, 50, 580},
        WidgetCase{"project-selector", "Select Project", "/#/selector", 460, 400, 400, 150}),
    [](const auto& info) {
        // gtest test names may hold only letters, digits and underscores, so hyphens in the labels
        // are replaced.
        std::string n = info.param.label;
        for (auto& ch : n)
            if (ch == '-') ch = '_';
        return n;
    });

// The window created by the first toggle is reused afterwards, so exactly one create call appears
// across the three toggles.
TEST(ToggleWidget, CyclesHiddenVisibleOnTheSameWindow) {
    auto app = app_with_main();
    ASSERT_EQ(toggle(app, "widget-bramm").value(), "\"created\"");
    EXPECT_EQ(toggle(app, "widget-bramm").value(), "\"hidden\"");
    EXPECT_FALSE(app->window("widget-bramm")->visible);
    EXPECT_EQ(toggle(app, "widget-bramm").value(), "\"visible\"");
    EXPECT_TRUE(app->window("widget-bramm")->visible);
    EXPECT_TRUE(app->window("widget-bramm")->focused);
    auto calls = app->calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "create widget-bramm"), 1);
}

TEST(ToggleWidget, MainIsToggledToo) {
    auto app = app_with_main();
    EXPECT_EQ(toggle(app, "main").value(), "\"hidden\"");
    EXPECT_EQ(toggle(app, "main").value(), "\"visible\"");
    EXPECT_TRUE(app->window("main")->focused);
}

// Creation happens only for labels in the table. main can be toggled while it exists but is not
// recreated once closed.
TEST(ToggleWidget, UnknownLabelCreatesNothing) {
    auto app = app_with_main();
    auto r = toggle(app, "widget-bram");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Unknown widget 'widget-bram'");
    EXPECT_FALSE(app->window("widget-bram"));
    // "main" is not created on demand either, once closed.
    ASSERT_TRUE(app->close("main"));
    EXPECT_EQ(toggle(app, "main").error(), "Unknown widget 'main'");
}

// Creation failures get a prefix naming the command and label, while hide, show and focus failures
// return the shell's text unchanged.
TEST(ToggleWidget, ShellFailuresAreReportedWithTheirTexts) {
    auto app = app_with_main();

    app->fail_next("create", "widget-turn-count", "a window with the label exists");
    EXPECT_EQ(toggle(app, "widget-turn-count").error(),
              "toggle_widget: failed to create widget 'widget-turn-count': a window with the "
              "label exists");

    // A failed focus after a creation is not reported.
    app->fail_next("set_focus", "widget-turn-count", "no focus");
    // The earlier create failure left no window, so this toggle creates it again.
    EXPECT_EQ(toggle(app, "widget-turn-count").value(), "\"created\"");

    app->fail_next("hide", "widget-turn-count", "cannot hide");
    EXPECT_EQ(toggle(app, "widget-turn-count").error(), "cannot hide");

    // The widget is hidden directly so that the next toggle takes the show path.
    ASSERT_TRUE(app->hide("widget-turn-count"));
    app->fail_next("show", "widget-turn-count", "cannot show");
    EXPECT_EQ(toggle(app, "widget-turn-count").error(), "cannot show");
    // After a failed show no focus is tried.
    auto calls = app->calls();
    EXPECT_EQ(calls.back(), "show widget-turn-count");

    app->fail_next("set_focus", "widget-turn-count", "cannot focus");
    // A focus failure after a successful show is reported, unlike one right after creation.
    EXPECT_EQ(toggle(app, "widget-turn-count").error(), "cannot focus");
}

// main is visible, but the failed query is read as hidden, so the toggle shows it.
TEST(ToggleWidget, FailedVisibilityQueryCountsAsHidden) {
    auto app = app_with_main();
    app->fail_next("is_visible", "main", "query failed");
    EXPECT_EQ(toggle(app, "main").value(), "\"visible\"");
}

TEST(ToggleWidget, RecreatedAfterCloseAtTheTablePosition) {
    auto app = app_with_main();
    ASSERT_TRUE(toggle(app, "widget-hook-status"));
    ASSERT_TRUE(app->close("widget-hook-status"));
    EXPECT_EQ(toggle(app, "widget-hook-status").value(), "\"created\"");
    // Closing discards the window, and the new one takes its position from the table again.
    EXPECT_EQ(app->window("widget-hook-status")->recipe.position, (std::pair{50.0, 300.0}));
}

TEST(ToggleWidget, LabelArgumentIsRequired) {
    auto app = app_with_main();
    EXPECT_EQ(call("toggle_widget", "{}", app).error(),
              "invalid args `label` for command `toggle_widget`: command toggle_widget missing "
              "required key label");
}

// Every occurrence of widget- is removed, not just a leading one, before /#/widget/ is prepended.
// So widget-widget-x loses both to give x, and a-widget-b becomes a-b.
TEST(WidgetRoute, RemovesEveryWidgetPrefix) {
    EXPECT_EQ(widget_route("widget-bramm"), "/#/widget/bramm");
    EXPECT_EQ(widget_route("widget-widget-x"), "/#/widget/x");
    EXPECT_EQ(widget_route("a-widget-b"), "/#/widget/a-b");
}
