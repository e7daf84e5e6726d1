/*
 * Checks application start-up against recording versions of the shell interfaces. setup_app is run
 * on a ShellApp over the headless backend, on_second_instance on a HeadlessApp, and start_app on a
 * ShellBuilder that logs each step it is given. setup_app must create the tray icon first and only
 * then call the start callback once, with the application handle and the data directory. A tray
 * failure ends setup before that callback runs. The start_app tests run in death-test child
 * processes, because start_app ends the process with the event loop's result.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "main/setup.hpp"
#include "main/tray.hpp"
#include "support/scratch.hpp"

using namespace bramm;
using namespace bramm::test;

namespace {

// A shell application over the headless backend that records the tray icons asked for.
class FakeShellApp : public ShellApp {
  public:
    std::shared_ptr<AppHandle> handle() override { return m_app; }
    TaskRuntime& runtime() override { return test_runtime(); }
    std::optional<config::Image> default_window_icon() override { return m_icon; }
    // Fails with m_tray_error when one is set. Otherwise it keeps the recipe and returns an id
    // numbered by the recipes kept so far, so the first icon is tray-1.
    Result<std::string> create_tray_icon(TrayIconSpec recipe) override {
        if (m_tray_error) return fail(*m_tray_error);
        trays.push_back(std::move(recipe));
        return "tray-" + std::to_string(trays.size());
    }

    std::shared_ptr<HeadlessApp> m_app = std::make_shared<HeadlessApp>();
    // Starts as the program's own window icon; a test resets it to check a tray icon without an
    // image.
    std::optional<config::Image> m_icon = config::window_icon();
    std::optional<std::string> m_tray_error;
    std::vector<TrayIconSpec> trays;
};

// What the start callback last received and how many times it ran.
struct Started {
    std::shared_ptr<AppHandle> app;
    fs::path data_dir;
    int times = 0;
};

} // namespace

TEST(Setup, BuildsTheTrayIconThenStartsTheWatchersOnTheDataDirectory) {
    ScratchHome home;
    FakeShellApp shell;
    Started started;
    auto r = setup_app(shell, build_catalogue(), [&](std::shared_ptr<AppHandle> app, fs::path dir) {
        // times counts up from its previous value, so a second call would show as 2.
        started = {app, dir, started.times + 1};
    });
    ASSERT_TRUE(r) << r.error();
    ASSERT_EQ(shell.trays.size(), 1u);
    const auto& tray = shell.trays[0];
    ASSERT_TRUE(tray.icon);
    EXPECT_EQ(tray.icon->width, 32);
    // 4096 bytes is 32 by 32 pixels at four bytes each.
    EXPECT_EQ(tray.icon->rgba.size(), 4096u);
    EXPECT_FALSE(tray.show_menu_on_left_click);
    EXPECT_EQ(tray.menu.size(), 11u);
    EXPECT_EQ(started.times, 1);
    // Setup used the scratch home as the data directory.
    EXPECT_EQ(started.data_dir, home.dir());
    EXPECT_EQ(started.app, shell.m_app);

    // The handlers are the program's: a menu click reaches the application handle.
    tray.on_menu_event(*shell.m_app, "toggle-widget-bramm");
    EXPECT_TRUE(shell.m_app->window("widget-bramm"));
}

TEST(Setup, WithoutAWindowIconTheTrayIconHasNoImage) {
    ScratchHome home;
    FakeShellApp shell;
    shell.m_icon.reset();
    ASSERT_TRUE(setup_app(shell, build_catalogue(), [](auto, auto) {}));
    EXPECT_FALSE(shell.trays.at(0).icon);
}

// Unlike the commands, which fail without a home directory, setup goes on with the relative
// directory .claude.
TEST(Setup, UnresolvableDataDirectoryFallsBackToRelativeDotClaude) {
    EnvGuard bramm_home("BRAMM_HOME", std::nullopt);
    EnvGuard home("HOME", "");
    FakeShellApp shell;
    Started started;
    ASSERT_TRUE(setup_app(shell, build_catalogue(),
                          [&](auto app, fs::path dir) { started = {app, dir, 1}; }));
    EXPECT_EQ(started.data_dir, fs::path(".claude"));
}

TEST(Setup, FailedTrayIconIsTheSetupErrorAndStartsNothing) {
    ScratchHome home;
    FakeShellApp shell;
    shell.m_tray_error = "no tray host";
    int started = 0;
    auto r = setup_app(shell, build_catalogue(), [&](auto, auto) { ++started; });
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "no tray host");
    EXPECT_EQ(started, 0);
}

// The failed show does not stop the later steps: unminimize and set_focus are still called, in
// that order, and the window ends restored and focused. The arguments and working directory do not
// change the outcome.
TEST(SecondInstance, ShowsUnminimizesAndFocusesMainEachStepTried) {
    HeadlessApp app;
    WindowSpec main;
    main.label = "main";
    app.add_window(main, false);
    app.set_minimized("main", true);
    app.fail_next("show", "main", "no");
    on_second_instance(app, {"tavrickbramm", "--whatever"}, "/tmp");
    EXPECT_EQ(app.calls(),
              (std::vector<std::string>{"show main", "unminimize main", "set_focus main"}));
    EXPECT_FALSE(app.window("main")->minimized);
    EXPECT_TRUE(app.window("main")->focused);
}

// Only a window labelled main is acted on. It is never created, and other windows are left alone.
TEST(SecondInstance, WithoutMainNothingHappens) {
    HeadlessApp app;
    WindowSpec widget;
    widget.label = "widget-bramm";
    app.add_window(widget);
    on_second_instance(app, {}, "/");
    EXPECT_TRUE(app.calls().empty());
    EXPECT_FALSE(app.window("main"));
}

namespace {

// Records the order in which start-up drives the shell and ends with a given result.
class RecordingBuilder : public ShellBuilder {
  public:
    // Each override appends its step name. run adds the first configured window's label and prints
    // all steps to standard error, where the death tests match them.
    explicit RecordingBuilder(Result<int> result) : m_result(std::move(result)) {}
    void add_single_instance(SecondInstanceHandler) override { m_steps += "single-instance,"; }
    void add_extension(ShellExtension e) override { m_steps += e.name + ","; }
    void set_command_handler(std::function<bool(Call, TaskRuntime&)>) override {
        m_steps += "commands,";
    }
    void set_setup(std::function<Result<void>(ShellApp&)>) override { m_steps += "setup,"; }
    Result<int> run(config::AppContext context) override {
        m_steps += "run " + context.config.windows.at(0).recipe.label;
        std::fprintf(stderr, "%s\n", m_steps.c_str());
        return m_result;
    }

  private:
    Result<int> m_result;
    std::string m_steps;
};

} // namespace

// EXPECT_EXIT matches standard error against a regular expression. The steps show the
// single-instance hook first, then the extensions by name, then the command handler and setup; a
// failed run exits with code 1 and the fatal text.
TEST(StartAppDeathTest, AssemblesInOrderAndStopsWithTheFatalText) {
    EXPECT_EXIT(
        {
            RecordingBuilder shell(fail("the display is gone"));
            start_app(shell, AssetProvider{});
        },
        ::testing::ExitedWithCode(1),
        "single-instance,shell,fs,process,notification,commands,setup,run main\n"
        "error while running TavrickBRAMM: the display is gone\n");
}

// A successful run still ends the process, with the event loop's code as exit status; EXPECT_EXIT
// passes only if the statement exits.
TEST(StartAppDeathTest, EndsWithTheEventLoopsExitCode) {
    EXPECT_EXIT(
        {
            RecordingBuilder shell(0);
            start_app(shell, AssetProvider{});
        },
        ::testing::ExitedWithCode(0), "run main");
}
