/*
 * Tests two watchers against a scratch BRAMM_HOME set up by ScratchHome and a HeadlessApp that
 * records each window call as a "verb label" string and each emitted event. The first watcher
 * turns a request file under session-env into creating or raising the "project-selector" window,
 * then deletes the request. check_selection_request does one pass, and watch_selection_request
 * repeats it until stopped. The second watcher, watch_projects_file, emits "projects-changed" when
 * the registry projects.json or its data directory changes, with bursts debounced into one event.
 * Timing checks rely on eventually and on the 300 ms debounce passed by the fixture.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "main/watchers.hpp"
#include "support/scratch.hpp"

using namespace bramm;
using namespace bramm::test;
using namespace std::chrono_literals;

namespace {

// Counts how often an entry occurs in a recorded call list, so a test can prove that a window was
// created or shown once across repeated requests.
long count(const std::vector<std::string>& v, const std::string& entry) {
    return std::count(v.begin(), v.end(), entry);
}

// Polls `done` every 10 ms for up to `limit`.
template <class F> bool eventually(F done, std::chrono::milliseconds limit = 3000ms) {
    // The deadline is taken on the steady clock, so changes to the wall clock neither shorten nor
    // stretch the wait.
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(10ms);
    }
    // One last check after the deadline, so a condition that became true during the final 10 ms
    // sleep still passes.
    return done();
}

void write_text(const fs::path& p, const std::string& text) {
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before the caller goes on.
    std::ofstream(p, std::ios::binary) << text;
}

} // namespace

// With no file at the request path, the check must leave the app untouched.
TEST(SelectionRequest, NoRequestDoesNothing) {
    ScratchHome home;
    HeadlessApp app;
    check_selection_request(app, home.dir() / "session-env/tauri-selection-request");
    EXPECT_TRUE(app.calls().empty());
}

TEST(SelectionRequest, CreatesTheCentredSelectorAndDeletesTheRequest) {
    ScratchHome home;
    HeadlessApp app;
    // Empty content is enough, and the next test shows that the content is never read.
    auto request = home.write("session-env/tauri-selection-request", "");
    check_selection_request(app, request);
    auto w = app.window("project-selector");
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->recipe.centered);
    EXPECT_EQ(w->recipe.route, "/#/selector");
    EXPECT_FALSE(fs::exists(request));
    // The new window asks for the focus by itself: no focus request follows the creation.
    EXPECT_EQ(app.calls(), (std::vector<std::string>{"create project-selector"}));
}

// The selector is registered hidden (second argument false), so the request must show and focus it
// rather than create a second one.
TEST(SelectionRequest, HiddenSelectorIsShownAndFocusedNotRecreated) {
    ScratchHome home;
    HeadlessApp app;
    WindowSpec s;
    s.label = "project-selector";
    app.add_window(s, false);
    auto request = home.write("session-env/tauri-selection-request", "anything at all");
    check_selection_request(app, request);
    EXPECT_EQ(app.calls(),
              (std::vector<std::string>{"show project-selector", "set_focus project-selector"}));
    EXPECT_TRUE(app.window("project-selector")->visible);
    EXPECT_FALSE(fs::exists(request));
}

TEST(SelectionRequest, FailedCreationStillDeletesTheRequest) {
    ScratchHome home;
    HeadlessApp app;
    auto request = home.write("session-env/tauri-selection-request", "");
    // The next "create" for this label fails with the message "no". The request is still removed,
    // so a failed creation does not leave it to be handled again.
    app.fail_next("create", "project-selector", "no");
    check_selection_request(app, request);
    EXPECT_FALSE(fs::exists(request));
}

// A directory at the request path cannot be deleted as a file and stays. Each pass still acts on
// it: the first creates the window and the second only shows it, so each call appears once.
TEST(SelectionRequest, ADirectoryOfThatNameStaysAndKeepsBringingTheSelectorForward) {
    ScratchHome home;
    HeadlessApp app;
    auto request = home.dir() / "session-env/tauri-selection-request";
    fs::create_directories(request);
    check_selection_request(app, request);
    check_selection_request(app, request);
    EXPECT_TRUE(fs::is_directory(request));
    auto calls = app.calls();
    EXPECT_EQ(count(calls, "create project-selector"), 1);
    EXPECT_EQ(count(calls, "show project-selector"), 1);
}

TEST(SelectionRequest, PollerAnswersWithinAboutHalfASecondAndAgainLater) {
    ScratchHome home;
    auto app = std::make_shared<HeadlessApp>();
    // The jthread hands its stop token to the poller. At the end of the test its destructor
    // requests a stop and joins, so the poller has to honour the token or the test hangs.
    std::jthread poller(
        [&](std::stop_token stop) { watch_selection_request(app, home.dir(), stop); });

    auto start = std::chrono::steady_clock::now();
    auto request = home.write("session-env/tauri-selection-request", "");
    ASSERT_TRUE(eventually([&] { return !fs::exists(request); }));
    // 800 ms bounds an answer that should come within about half a second, with margin for a
    // loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 800ms);
    EXPECT_TRUE(app->window("project-selector"));

    // The window exists by now, so the second request shows it instead of creating another.
    home.write("session-env/tauri-selection-request", "");
    ASSERT_TRUE(eventually([&] { return !fs::exists(request); }));
    auto calls = app->calls();
    EXPECT_EQ(count(calls, "create project-selector"), 1);
    EXPECT_EQ(count(calls, "show project-selector"), 1);
}

// A relative request path is resolved against the working directory. The test moves into a
// temporary directory and checks the file through its absolute path, so the result does not depend
// on restoring the old directory first.
TEST(SelectionRequest, RelativeFallbackDirectoryIsUnderTheWorkingDirectory) {
    TempDir cwd;
    auto old = fs::current_path();
    fs::current_path(cwd.path());
    fs::create_directories(".claude/session-env");
    write_text(".claude/session-env/tauri-selection-request", "");
    HeadlessApp app;
    check_selection_request(app, fs::path(".claude") / "session-env" / "tauri-selection-request");
    bool gone = !fs::exists(cwd.path() / ".claude/session-env/tauri-selection-request");
    fs::current_path(old);
    EXPECT_TRUE(gone);
    EXPECT_TRUE(app.window("project-selector"));
}

// Members are destroyed in reverse order, so m_thread goes first. Its destructor stops and joins
// the watcher before m_app and the scratch home disappear.
class ProjectsWatcher : public ::testing::Test {
  protected:
    void start() {
        m_thread = std::jthread(
            [this](std::stop_token stop) { watch_projects_file(m_app, stop, 300ms); });
        // Writes made before the watch is registered would be missed, so the test waits briefly
        // first.
        std::this_thread::sleep_for(100ms); // let the watch be set up
    }
    std::size_t events() const { return m_app->events().size(); }

    ScratchHome m_home;
    std::shared_ptr<HeadlessApp> m_app = std::make_shared<HeadlessApp>();
    std::jthread m_thread;
};

// Ten writes about 9 ms apart end near 90 ms. A 300 ms quiet period then puts the single event
// near 390 ms, inside the 280–900 ms window. The extra 500 ms proves that no second event follows.
TEST_F(ProjectsWatcher, TenWritesWithinAHundredMillisecondsGiveOneEvent) {
    auto file = m_home.write("projects.json", "{}");
    start();
    auto first = std::chrono::steady_clock::now();
    for (int i = 0; i < 10; ++i) {
        write_text(file, "{\"n\":" + std::to_string(i) + "}");
        std::this_thread::sleep_for(9ms);
    }
    ASSERT_TRUE(eventually([&] { return events() == 1; }));
    auto took = std::chrono::steady_clock::now() - first;
    EXPECT_GE(took, 280ms);
    EXPECT_LT(took, 900ms);
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(m_app->events(), (std::vector<std::string>{"projects-changed"}));
}

// A rename replaces the file with a new one. Two rounds prove that the watch follows the new file,
// and each 400 ms pause proves that no extra event comes.
TEST_F(ProjectsWatcher, ReplacementByRenameKeepsTheWatchWorking) {
    auto file = m_home.write("projects.json", "{}");
    start();
    for (int round = 1; round <= 2; ++round) {
        auto temp = m_home.write("projects.json.tmp", "{\"round\":" + std::to_string(round) + "}");
        fs::rename(temp, file);
        ASSERT_TRUE(eventually([&] { return events() == static_cast<std::size_t>(round); }))
            << "round " << round;
        std::this_thread::sleep_for(400ms);
        EXPECT_EQ(events(), static_cast<std::size_t>(round));
    }
}

TEST_F(ProjectsWatcher, ALinkedRegistryReportsChangesOfItsTarget) {
    // The registry kept in a dotfiles folder, linked into the data directory.
    auto target = m_home.write("dotfiles/projects.json", "{}");
    // The registry is a symbolic link. Changes must be seen on the target: an edit in place, an
    // editor-style replacement of the target, and a later edit.
    fs::create_symlink(target, m_home.dir() / "projects.json");
    start();
    write_text(target, "{\"edited\":1}");
    ASSERT_TRUE(eventually([&] { return events() == 1; })) << "an edit in place";
    std::this_thread::sleep_for(400ms);
    // An editor's save: a new file moved over the target.
    fs::rename(m_home.write("dotfiles/projects.json.new", "{\"saved\":2}"), target);
    ASSERT_TRUE(eventually([&] { return events() == 2; })) << "a replacement by rename";
    std::this_thread::sleep_for(400ms);
    write_text(target, "{\"edited\":3}");
    ASSERT_TRUE(eventually([&] { return events() == 3; })) << "an edit after the replacement";
    // Other files beside the target are not changes.
    m_home.write("dotfiles/other.json", "{}");
    std::this_thread::sleep_for(600ms);
    EXPECT_EQ(events(), 3u);
}

// While the registry exists, a sibling file in the data directory and a plain read of the registry
// both count as no change.
TEST_F(ProjectsWatcher, OtherFilesBesideAWatchedRegistryAreNotChanges) {
    m_home.write("projects.json", "{}");
    start();
    m_home.write("settings.json", "{}");
    std::this_thread::sleep_for(600ms);
    EXPECT_EQ(events(), 0u);
    // Reading the registry is not a change either.
    (void)m_home.read("projects.json");
    std::this_thread::sleep_for(400ms);
    EXPECT_EQ(events(), 0u);
}

// With no registry at start, the whole data directory is watched. Unlike the case above, the later
// settings.json write also counts, so the directory watch stays after the registry appears.
TEST_F(ProjectsWatcher, MissingRegistryWatchesTheDataDirectory) {
    start();
    m_home.write("projects.json", "{\"projects\":[]}");
    ASSERT_TRUE(eventually([&] { return events() == 1; }));
    std::this_thread::sleep_for(400ms);
    m_home.write("settings.json", "{}");
    ASSERT_TRUE(eventually([&] { return events() == 2; }));
}

TEST_F(ProjectsWatcher, WritersLockAndStagingFilesInTheWatchedDirectoryAreNotChanges) {
    start();
    // A writer's first lock file: the call fails (there is no registry yet) after taking it.
    auto r = call("update_project_setting", R"({"id":"p","key":"name","value":"x"})");
    ASSERT_FALSE(r);
    ASSERT_TRUE(fs::exists(m_home.dir() / "projects.json.lock"));
    // A staging file that a killed writer left, and its removal by the next one.
    auto staged = m_home.write("settings.json.tmp.4242.7", "{");
    fs::remove(staged);
    std::this_thread::sleep_for(600ms);
    EXPECT_EQ(events(), 0u);
    // What the writers publish still counts.
    ASSERT_TRUE(call("set_retention_setting", R"({"days":7})"));
    ASSERT_TRUE(eventually([&] { return events() == 1; }));
}

TEST_F(ProjectsWatcher, MissingDataDirectoryNeverEmits) {
    // BRAMM_HOME points at a folder that does not exist when the watcher starts. The test shows
    // that creating it later never produces events.
    EnvGuard home("BRAMM_HOME", (m_home.dir() / "not-there").string());
    start();
    fs::create_directories(m_home.dir() / "not-there");
    write_text(m_home.dir() / "not-there/projects.json", "{}");
    std::this_thread::sleep_for(600ms);
    EXPECT_EQ(events(), 0u);
}

TEST(ProjectsWatcherEnd, UnresolvableDataDirectoryEndsTheTask) {
    // BRAMM_HOME is unset and HOME is empty, so no data directory can be resolved. The call
    // without a stop token has to return by itself or the test never ends.
    EnvGuard bramm_home("BRAMM_HOME", std::nullopt);
    EnvGuard home("HOME", "");
    auto app = std::make_shared<HeadlessApp>();
    // Returns at once instead of waiting.
    watch_projects_file(app);
    EXPECT_TRUE(app->events().empty());
}
