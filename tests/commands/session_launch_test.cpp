// launch_claude_session through the dispatcher, with a fake terminal emulator that runs the
// launch script at once and a fake claude that records what it was started with.

#include "commands/session_launch.hpp"

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>
#include <unistd.h>

#include "commands/terminal_launcher.hpp"
#include "support/scratch.hpp"

namespace bramm {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::call;
using test::EnvGuard;
using test::slurp;
using test::ScratchHome;
using test::TempDir;

// The folder holding the fake terminal and the fake session program that the tests link to or
// point at.
const fs::path fixtures = fs::path(BRAMM_SOURCE_DIR) / "tests/commands/fixtures/launch";

// Results come back as JSON strings, so expected texts are encoded the same way.
std::string json_text(const std::string& text) { return json::write_compact(json::Value(text)); }

void replace_all(std::string& text, const std::string& from, const std::string& to) {
    // Scanning resumes after the inserted text, so a replacement that contains from is not matched
    // again and cannot loop forever.
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
}

// A data directory, a private temporary folder for the launch scripts, a search path holding
// only the fake claude, and the fake terminal as $TERMINAL.
class Launch : public ::testing::Test {
  protected:
    ScratchHome home;
    TempDir root;    // project directories
    TempDir tmp;     // the temporary folder
    TempDir logs;    // what the fakes record
    TempDir bin;     // the search path
    // Scripts go to this folder alone, so scripts() sees exactly what the command wrote.
    EnvGuard tmpdir{"TMPDIR", tmp.path().string()};
    EnvGuard log{"FAKE_LAUNCH_LOG", logs.path().string()};
    // The search path holds only what a test links into bin.
    EnvGuard path{"PATH", bin.path().string()};
    EnvGuard terminal{"TERMINAL", (fixtures / "fake-terminal").string()};
    // Unset, so the fake sees these variables only when the script exports them.
    EnvGuard project_dir{"CLAUDE_PROJECT_DIR", std::nullopt};
    EnvGuard project_md{"CLAUDE_PROJECT_CLAUDE_MD", std::nullopt};
    // Counts directory tests. It is shared with the wrapping lambda so the count can be read from
    // the test body.
    std::shared_ptr<int> probes = std::make_shared<int>(0);
    // Installed in SetUp, once the fields it depends on exist.
    std::unique_ptr<ScopedLaunchPlatform> platform;

    void SetUp() override {
        // The session program is found through the search path.
        fs::create_symlink(fixtures / "claude", bin.path() / "claude");
        // The real directory test, counted.
        auto real = LaunchPlatform::system();
        auto counted = real;
        // Wraps the real test, so each call is counted and still answered from the file system.
        counted.directory_exists = [probes = probes, test = real.directory_exists](
                                       const std::string& d) {
            ++*probes;
            return test(d);
        };
        platform = std::make_unique<ScopedLaunchPlatform>(counted);
    }

    // Substitutes {root} (the projects' folder) and {cwd} (the program's working directory).
    std::string expand(std::string text) const {
        // Both paths are canonicalised, so the expected text uses each folder's resolved form.
        replace_all(text, "{root}", fs::canonical(root.path()).string());
        replace_all(text, "{cwd}", fs::canonical(fs::current_path()).string());
        return text;
    }

    // The launch scripts written to the temporary folder.
    std::vector<fs::path> scripts() const {
        std::vector<fs::path> found;
        for (const auto& e : fs::directory_iterator(tmp.path())) found.push_back(e.path());
        return found;
    }

    // Waits until the fake terminal has run the script; what the fake claude recorded.
    std::string session_record() const {
        auto done = logs.path() / "terminal-done";
        // Polls every 10 ms for up to 1000 rounds, about ten seconds, until the fake terminal
        // marks itself done.
        for (int i = 0; i < 1000 && slurp(done).empty(); ++i) std::this_thread::sleep_for(10ms);
        EXPECT_FALSE(slurp(done).empty()) << "the terminal did not finish";
        // What the fake session program recorded.
        return slurp(logs.path() / "claude");
    }
};

// ---------------------------------------------------------------------------------------------
// Launches that reach the terminal.

struct SessionCase {
    std::string name;
    std::optional<std::string> registry; // projects.json, {root} expanded
    std::vector<std::string> folders;    // created below {root} first
    std::string args;
    std::string result;
    std::string script_line; // the launch script's command line
    std::string record;      // what claude saw
    int probes;              // directory tests made
    friend void PrintTo(const SessionCase& c, std::ostream* os) { *os << c.name; }
};

class LaunchSession : public Launch, public ::testing::WithParamInterface<SessionCase> {};

TEST_P(LaunchSession, OpensATerminalThatRunsClaude) {
    const auto& c = GetParam();
    for (const auto& f : c.folders) fs::create_directories(root.path() / f);
    // Cases with no registry leave projects.json absent.
    if (c.registry) home.write("projects.json", expand(*c.registry));

    auto result = call("launch_claude_session", c.args);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(*result, json_text(c.result));

    auto written = scripts();
    // Each launch writes exactly one script.
    ASSERT_EQ(written.size(), 1u);
    // Script names carry this process's id and a counter of up to nine digits.
    std::regex name("tavrickbramm_launch_" + std::to_string(::getpid()) + "-[0-9]{1,9}\\.sh");
    EXPECT_TRUE(std::regex_match(written[0].filename().string(), name)) << written[0];
    // The script is a shebang line followed by one command line.
    EXPECT_EQ(slurp(written[0]), "#!/bin/sh\n" + expand(c.script_line) + "\n");

    EXPECT_EQ(session_record(), expand(c.record));
    // The number of directory tests the launch made.
    EXPECT_EQ(*probes, c.probes);
}

// What the fake records when none of the three project variables is set.
const std::string unset_vars = "CLAUDE_PROJECT=<unset>\nCLAUDE_PROJECT_DIR=<unset>\n"
                               "CLAUDE_PROJECT_CLAUDE_MD=<unset>\n";

// Without a project id nothing is read, so an unparsable registry does no harm, and a null id
// counts as none. The first registry entry with the id wins. A missing or non-string claudeMd
// becomes an empty value. A single quote is written as '\'' while %, ^ and blanks stay literal. An
// empty directory is not tested, and cd -- '' leaves the session in the program's folder. The
// answer shows the id escaped while the script keeps it raw.
INSTANTIATE_TEST_SUITE_P(
    Launch, LaunchSession,
    ::testing::Values(
        SessionCase{"new_without_a_project_reads_no_file", "{ not json", {}, R"({"mode":"new"})",
                    "Launched claude (project=None)", "claude",
                    "cwd={cwd}\nargs=\n" + unset_vars, 0},
        SessionCase{"null_project_id_is_none", std::nullopt, {},
                    R"({"mode":"resume","projectId":null})", "Launched claude --resume (project=None)",
                    "claude --resume", "cwd={cwd}\nargs=--resume\n" + unset_vars, 0},
        SessionCase{"continue_in_the_project",
                    R"({"projects":[{"id":"demo","directory":"{root}/demo",
                        "claudeMd":"{root}/demo/CLAUDE.md"}]})",
                    {"demo"}, R"({"mode":"continue","projectId":"demo"})",
                    "Launched claude --continue (project=Some(\"demo\"))",
                    "cd -- '{root}/demo' && export CLAUDE_PROJECT='demo' && "
                    "export CLAUDE_PROJECT_DIR='{root}/demo' && "
                    "export CLAUDE_PROJECT_CLAUDE_MD='{root}/demo/CLAUDE.md' && claude --continue",
                    "cwd={root}/demo\nargs=--continue\nCLAUDE_PROJECT=demo\n"
                    "CLAUDE_PROJECT_DIR={root}/demo\nCLAUDE_PROJECT_CLAUDE_MD={root}/demo/CLAUDE.md\n",
                    1},
        SessionCase{"first_entry_of_the_id_wins",
                    R"({"projects":[{"id":"other","directory":"/nowhere"},
                        {"id":"demo","directory":"{root}/one"},
                        {"id":"demo","directory":"{root}/two"}]})",
                    {"one", "two"}, R"({"mode":"new","projectId":"demo"})",
                    "Launched claude (project=Some(\"demo\"))",
                    "cd -- '{root}/one' && export CLAUDE_PROJECT='demo' && "
                    "export CLAUDE_PROJECT_DIR='{root}/one' && "
                    "export CLAUDE_PROJECT_CLAUDE_MD='' && claude",
                    "cwd={root}/one\nargs=\nCLAUDE_PROJECT=demo\nCLAUDE_PROJECT_DIR={root}/one\n"
                    "CLAUDE_PROJECT_CLAUDE_MD=\n",
                    1},
        SessionCase{"quotes_blanks_percent_and_caret_stay_literal",
                    R"({"projects":[{"id":"o'brien","directory":"{root}/it's 100% ^ok",
                        "claudeMd":7}]})",
                    {"it's 100% ^ok"}, R"({"mode":"resume","projectId":"o'brien"})",
                    "Launched claude --resume (project=Some(\"o'brien\"))",
                    "cd -- '{root}/it'\\''s 100% ^ok' && export CLAUDE_PROJECT='o'\\''brien' && "
                    "export CLAUDE_PROJECT_DIR='{root}/it'\\''s 100% ^ok' && "
                    "export CLAUDE_PROJECT_CLAUDE_MD='' && claude --resume",
                    "cwd={root}/it's 100% ^ok\nargs=--resume\nCLAUDE_PROJECT=o'brien\n"
                    "CLAUDE_PROJECT_DIR={root}/it's 100% ^ok\nCLAUDE_PROJECT_CLAUDE_MD=\n",
                    1},
        SessionCase{"empty_directory_is_not_tested_and_stays_put",
                    R"({"projects":[{"id":"demo","directory":"","claudeMd":"CLAUDE.md"}]})", {},
                    R"({"mode":"new","projectId":"demo"})",
                    "Launched claude (project=Some(\"demo\"))",
                    "cd -- '' && export CLAUDE_PROJECT='demo' && export CLAUDE_PROJECT_DIR='' && "
                    "export CLAUDE_PROJECT_CLAUDE_MD='CLAUDE.md' && claude",
                    "cwd={cwd}\nargs=\nCLAUDE_PROJECT=demo\nCLAUDE_PROJECT_DIR=\n"
                    "CLAUDE_PROJECT_CLAUDE_MD=CLAUDE.md\n",
                    0},
        SessionCase{"id_in_its_debug_form",
                    R"({"projects":[{"id":"a\\b\tc","directory":"{root}/p"}]})", {"p"},
                    R"({"mode":"new","projectId":"a\\b\tc"})",
                    "Launched claude (project=Some(\"a\\\\b\\tc\"))",
                    "cd -- '{root}/p' && export CLAUDE_PROJECT='a\\b\tc' && "
                    "export CLAUDE_PROJECT_DIR='{root}/p' && export CLAUDE_PROJECT_CLAUDE_MD='' && "
                    "claude",
                    "cwd={root}/p\nargs=\nCLAUDE_PROJECT=a\\b\tc\nCLAUDE_PROJECT_DIR={root}/p\n"
                    "CLAUDE_PROJECT_CLAUDE_MD=\n",
                    1}),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------------
// Refusals: nothing is written and no terminal opens.

struct RefusalCase {
    std::string name;
    std::optional<std::string> registry;
    std::vector<std::string> folders;
    std::string args;
    std::string expected;
    friend void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }
};

class LaunchRefusal : public Launch, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(LaunchRefusal, AnswersTheReasonAndLeavesNothingBehind) {
    const auto& c = GetParam();
    for (const auto& f : c.folders) fs::create_directories(root.path() / f);
    if (c.registry) home.write("projects.json", expand(*c.registry));
    // The arguments may also mention {root}.
    auto result = call("launch_claude_session", expand(c.args));
    ASSERT_FALSE(result) << *result;
    EXPECT_EQ(result.error(), expand(c.expected));
    // No script was written, and the fake terminal never recorded any arguments.
    EXPECT_TRUE(scripts().empty());
    EXPECT_FALSE(fs::exists(logs.path() / "terminal-args"));
}

// A registry with one project whose values are written by the JSON writer, so ids and paths can
// carry quotes or control characters.
std::string one_project(const std::string& id, const std::string& dir, const std::string& md) {
    return R"({"projects":[{"id":)" + json_text(id) + R"(,"directory":)" + json_text(dir) +
           R"(,"claudeMd":)" + json_text(md) + "}]}";
}

// The mode is checked first and exactly, before any registry read. A projects object instead of a
// list counts as not found. A missing directory is reported before its characters are judged. The
// directory is judged before the id, and the id before claudeMd. Line feed, carriage return and
// NUL count as metacharacters, as do &, parentheses, | and $.
INSTANTIATE_TEST_SUITE_P(
    Launch, LaunchRefusal,
    ::testing::Values(
        RefusalCase{"mode_is_case_sensitive_and_comes_first", std::nullopt, {},
                    R"({"mode":"Continue","projectId":"ghost"})", "Unknown mode: Continue"},
        RefusalCase{"mode_is_not_trimmed", std::nullopt, {}, R"({"mode":"new "})",
                    "Unknown mode: new "},
        RefusalCase{"no_registry", std::nullopt, {}, R"({"mode":"new","projectId":"demo"})",
                    "launch_claude_session: failed to read projects.json: No such file or "
                    "directory (os error 2)"},
        RefusalCase{"registry_not_json", "", {}, R"({"mode":"new","projectId":"demo"})",
                    "launch_claude_session: failed to parse projects.json: EOF while parsing a "
                    "value at line 1 column 0"},
        RefusalCase{"not_registered", one_project("demo", "{root}", ""), {},
                    R"({"mode":"new","projectId":"ghost"})",
                    "Project 'ghost' not found in projects.json"},
        RefusalCase{"projects_not_a_list", R"({"projects":{"demo":{}}})", {},
                    R"({"mode":"new","projectId":"demo"})",
                    "Project 'demo' not found in projects.json"},
        RefusalCase{"directory_missing", one_project("demo", "{root}/gone", ""), {},
                    R"({"mode":"new","projectId":"demo"})",
                    "Project directory '{root}/gone' not found. If this project is on an "
                    "encrypted vault, mount it first."},
        RefusalCase{"missing_is_told_before_metacharacters", one_project("demo", "{root}/g&", ""),
                    {}, R"({"mode":"new","projectId":"demo"})",
                    "Project directory '{root}/g&' not found. If this project is on an encrypted "
                    "vault, mount it first."},
        RefusalCase{"ampersand_in_directory", one_project("demo", "{root}/a&b", ""), {"a&b"},
                    R"({"mode":"new","projectId":"demo"})",
                    "Invalid directory value: contains shell metacharacters"},
        RefusalCase{"parenthesis_in_directory", one_project("demo", "{root}/x(1)", ""), {"x(1)"},
                    R"({"mode":"new","projectId":"demo"})",
                    "Invalid directory value: contains shell metacharacters"},
        RefusalCase{"line_feed_in_directory", one_project("demo", "{root}/a\nb", ""), {"a\nb"},
                    R"({"mode":"new","projectId":"demo"})",
                    "Invalid directory value: contains shell metacharacters"},
        RefusalCase{"directory_is_told_before_the_id", one_project("a|b", "{root}/$x", ""), {"$x"},
                    R"({"mode":"new","projectId":"a|b"})",
                    "Invalid directory value: contains shell metacharacters"},
        RefusalCase{"bar_in_the_id", one_project("a|b", "{root}", ""), {},
                    R"({"mode":"new","projectId":"a|b"})",
                    "Invalid project id value: contains shell metacharacters"},
        RefusalCase{"carriage_return_in_the_id", one_project("a\rb", "{root}", ""), {},
                    R"({"mode":"new","projectId":"a\rb"})",
                    "Invalid project id value: contains shell metacharacters"},
        RefusalCase{"dollar_in_claude_md", one_project("demo", "{root}", "$HOME/CLAUDE.md"), {},
                    R"({"mode":"new","projectId":"demo"})",
                    "Invalid claudeMd value: contains shell metacharacters"},
        // The folder up to the NUL exists, so only the value test can catch it.
        RefusalCase{"nul_in_directory", one_project("demo", std::string("{root}\0x", 8), ""), {},
                    R"({"mode":"new","projectId":"demo"})",
                    "Invalid directory value: contains shell metacharacters"},
        RefusalCase{"nul_in_the_id", one_project(std::string("a\0b", 3), "{root}", ""), {},
                    R"({"mode":"new","projectId":"a\u0000b"})",
                    "Invalid project id value: contains shell metacharacters"},
        RefusalCase{"nul_in_claude_md", one_project("demo", "{root}", std::string("{root}/CLAUDE.md\0", 17)),
                    {}, R"({"mode":"new","projectId":"demo"})",
                    "Invalid claudeMd value: contains shell metacharacters"}),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------------
// A project directory that does not answer.

// A directory test that blocks until released, as one on an unmounted network drive would.
struct StuckProbe {
    std::mutex m;
    std::condition_variable cv;
    // Set only under the mutex, so the waiting probe cannot miss it.
    bool released = false;
    void release() {
        std::lock_guard lock(m);
        released = true;
        // Wakes the blocked probe, which then returns.
        cv.notify_all();
    }
};

TEST_F(Launch, DirectoryThatDoesNotAnswerIsReportedWhenTheWaitRunsOut) {
    home.write("projects.json", one_project("demo", "/mnt/vault/demo", ""));
    // Shared, so the probe keeps it alive if it is still blocked after the test's own copy is
    // gone.
    auto stuck = std::make_shared<StuckProbe>();
    auto platform = LaunchPlatform::system();
    // The launch gives up on the directory test after 100 ms.
    platform.reachability_wait = 100ms;
    // Blocks until the test releases it, then reports the folder as present.
    platform.directory_exists = [stuck](const std::string&) {
        std::unique_lock lock(stuck->m);
        stuck->cv.wait(lock, [&] { return stuck->released; });
        return true;
    };
    ScopedLaunchPlatform scoped(platform);

    auto started = std::chrono::steady_clock::now();
    auto result = call("launch_claude_session", R"({"mode":"continue","projectId":"demo"})");
    auto took = std::chrono::steady_clock::now() - started;
    // Released only after the answer, so the probe was still blocked when the launch gave up;
    // releasing it lets its thread finish.
    stuck->release();

    ASSERT_FALSE(result) << *result;
    EXPECT_EQ(result.error(), "Project directory '/mnt/vault/demo' is not responding (drive may "
                              "not be mounted). Mount the vault and try again.");
    // The call took at least the wait, and far less than forever.
    EXPECT_GE(took, 100ms);
    EXPECT_LT(took, 2s);
    EXPECT_TRUE(scripts().empty());
}

TEST_F(Launch, DirectoryTestThatFailsCountsAsNotResponding) {
    home.write("projects.json", one_project("demo", "/mnt/vault/demo", ""));
    auto platform = LaunchPlatform::system();
    // A test that throws gets the same answer as one that never returns.
    platform.directory_exists = [](const std::string&) -> bool {
        throw std::runtime_error("stale handle");
    };
    ScopedLaunchPlatform scoped(platform);
    auto result = call("launch_claude_session", R"({"mode":"new","projectId":"demo"})");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Project directory '/mnt/vault/demo' is not responding (drive may "
                              "not be mounted). Mount the vault and try again.");
}

TEST_F(Launch, NoHomeFolderForAProject) {
    // With BRAMM_HOME unset and HOME empty, there is no data folder.
    EnvGuard no_data("BRAMM_HOME", std::nullopt);
    EnvGuard no_home("HOME", "");
    auto result = call("launch_claude_session", R"({"mode":"new","projectId":"demo"})");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(),
              "Cannot find home directory: cannot determine home directory (set BRAMM_HOME)");
    // Without a project the data directory is not needed.
    EXPECT_TRUE(call("launch_claude_session", R"({"mode":"new"})"));
}

// ---------------------------------------------------------------------------------------------
// Writing the script and finding the terminal.

TEST_F(Launch, TemporaryFolderThatCannotBeWrittenIsAWriteFailure) {
    // Points TMPDIR at a folder that does not exist, so the script cannot be created.
    EnvGuard missing("TMPDIR", (tmp.path() / "missing").string());
    auto result = call("launch_claude_session", R"({"mode":"new"})");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "launch_claude_session: failed to write launch script: No such file "
                              "or directory (os error 2)");
}

TEST_F(Launch, NoTerminalEmulatorLeavesTheScriptAndSaysWhatToSet) {
    EnvGuard none("TERMINAL", std::nullopt); // and the search path holds only claude
    auto result = call("launch_claude_session", R"({"mode":"new"})");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "launch_claude_session: failed to spawn terminal: no terminal "
                              "emulator found (set TERMINAL to the one to use, for example "
                              "TERMINAL=xterm)");
    // The script stays written even though no terminal was found.
    EXPECT_EQ(scripts().size(), 1u);
}

TEST_F(Launch, TerminalThatCannotStartIsASpawnFailure) {
    // A TERMINAL path that does not exist.
    EnvGuard broken("TERMINAL", (bin.path() / "no-such-terminal").string());
    auto result = call("launch_claude_session", R"({"mode":"new"})");
    ASSERT_FALSE(result);
    const std::string prefix = "launch_claude_session: failed to spawn terminal: ";
    // Only the prefix is fixed; the reason comes from the system.
    EXPECT_TRUE(result.error().starts_with(prefix)) << result.error();
    EXPECT_GT(result.error().size(), prefix.size());
}

TEST_F(Launch, TerminalsAreTriedInOrderWithTheirOwnRunOption) {
    EnvGuard none("TERMINAL", std::nullopt);
    // Two candidate names, both pointing at the fake terminal.
    for (const char* name : {"xterm", "konsole"})
        fs::create_symlink(fixtures / "fake-terminal", bin.path() / name);
    auto result = call("launch_claude_session", R"({"mode":"new"})");
    ASSERT_TRUE(result) << result.error();
    session_record();
    auto args = slurp(logs.path() / "terminal-args");
    // The second name is picked, so the command's own order ranks it above the first. It gets -e,
    // then /bin/sh -c with the script text.
    EXPECT_TRUE(args.starts_with("konsole\n-e\n/bin/sh\n-c\n")) << args;
    // The line ends with a fixed argument zero for sh and the script path.
    EXPECT_TRUE(args.ends_with("\ntavrickbramm\n" + scripts().at(0).string() + "\n")) << args;

    // Clears the done marker, so the next wait covers the second launch.
    fs::remove(logs.path() / "terminal-done");
    // A third candidate, which the order puts ahead of both.
    fs::create_symlink(fixtures / "fake-terminal", bin.path() / "x-terminal-emulator");
    ASSERT_TRUE(call("launch_claude_session", R"({"mode":"new"})"));
    session_record();
    EXPECT_TRUE(slurp(logs.path() / "terminal-args").starts_with("x-terminal-emulator\n-e\n"));
}

TEST_F(Launch, ChosenTerminalWinsOverTheOthers) {
    fs::create_symlink(fixtures / "fake-terminal", bin.path() / "x-terminal-emulator");
    auto mine = bin.path() / "my-term";
    fs::create_symlink(fixtures / "fake-terminal", mine);
    // A bare name in TERMINAL is looked up on the search path and beats the candidates.
    EnvGuard chosen("TERMINAL", "my-term");
    ASSERT_TRUE(call("launch_claude_session", R"({"mode":"new"})"));
    session_record();
    EXPECT_TRUE(slurp(logs.path() / "terminal-args").starts_with("my-term\n-e\n/bin/sh\n"));
}

TEST_F(Launch, TerminalIsNotWaitedForYetLeavesNoZombie) {
    auto go = logs.path() / "go";
    // A terminal that stays open until told to close.
    auto slow = bin.path() / "slow-term";
    // The slow terminal records its pid and spins until a go file appears.
    std::ofstream(slow) << "#!/bin/sh\nprintf '%s\\n' \"$$\" >\"$FAKE_LAUNCH_LOG/terminal-pid\"\n"
                           "while [ ! -e \"$FAKE_LAUNCH_LOG/go\" ]; do :; done\n";
    // Made executable by its owner.
    fs::permissions(slow, fs::perms::owner_all);
    EnvGuard chosen("TERMINAL", slow.string());
    auto result = call("launch_claude_session", R"({"mode":"new"})");
    ASSERT_TRUE(result) << result.error(); // answered while the terminal is still open

    auto pid_file = logs.path() / "terminal-pid";
    // Waits up to five seconds for the pid.
    for (int i = 0; i < 500 && slurp(pid_file).empty(); ++i) std::this_thread::sleep_for(10ms);
    // The terminal's /proc entry shows whether its process still exists.
    const std::string proc = "/proc/" + std::to_string(std::stoi(slurp(pid_file)));
    EXPECT_TRUE(fs::exists(proc));
    // Lets the slow terminal exit.
    std::ofstream(go) << "";
    // Once it closes, its process is reaped: no zombie stays behind in the program.
    for (int i = 0; i < 500 && fs::exists(proc); ++i) std::this_thread::sleep_for(10ms);
    // A zombie keeps its /proc entry until it is waited for, so the entry vanishing means the
    // program reaped the process.
    EXPECT_FALSE(fs::exists(proc));
}

TEST(TerminalCommandLine, UsesEachTerminalsRunOption) {
    const fs::path script = "/tmp/tavrickbramm_launch_1-2.sh";
    // Checks the fixed five-argument tail (/bin/sh, -c, the script text, argument zero and the
    // script path) and returns what comes before it.
    auto head = [&](const std::string& terminal) {
        auto line = terminal_command_line(terminal, script);
        EXPECT_EQ(std::vector<std::string>(line.end() - 5, line.end()),
                  (std::vector<std::string>{"/bin/sh", "-c", line[line.size() - 3],
                                            "tavrickbramm", script.string()}));
        return std::vector<std::string>(line.begin(), line.end() - 5);
    };
    using V = std::vector<std::string>;
    // Known names get their own run option, a full path is matched by its file name, one known
    // name takes no option, and an unknown name falls back to -e.
    EXPECT_EQ(head("gnome-terminal"), (V{"gnome-terminal", "--"}));
    EXPECT_EQ(head("/usr/bin/xfce4-terminal"), (V{"/usr/bin/xfce4-terminal", "-x"}));
    EXPECT_EQ(head("kitty"), (V{"kitty"}));
    EXPECT_EQ(head("wezterm"), (V{"wezterm", "start", "--"}));
    EXPECT_EQ(head("/opt/bin/myterm"), (V{"/opt/bin/myterm", "-e"}));
}

// ---------------------------------------------------------------------------------------------
// The script file in the shared temporary folder.

TEST(WriteLaunchScript, ReplacesOurOwnFileButNeverWritesThroughALink) {
    TempDir dir;
    auto target = dir.path() / "tavrickbramm_launch_1-2.sh";
    ASSERT_TRUE(write_launch_script(target, "first\n"));
    // A second write replaces the file that the first one made.
    ASSERT_TRUE(write_launch_script(target, "second\n"));
    EXPECT_EQ(slurp(target), "second\n");
    // The script is neither readable nor writable by group or others.
    EXPECT_EQ(fs::status(target).permissions() & (fs::perms::group_all | fs::perms::others_all),
              fs::perms::none);

    auto victim = dir.path() / "victim";
    std::ofstream(victim) << "keep";
    auto planted = dir.path() / "tavrickbramm_launch_3-4.sh";
    // A symbolic link sits at a script name, pointing at another file.
    fs::create_symlink(victim, planted);
    auto result = write_launch_script(planted, "rm -rf ~\n");
    ASSERT_FALSE(result);
    // The write is refused with the error for an existing file instead of following the link.
    EXPECT_EQ(result.error(), "File exists (os error 17)");
    // The linked file keeps its content.
    EXPECT_EQ(slurp(victim), "keep");
}

} // namespace
} // namespace bramm
