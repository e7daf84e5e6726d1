/*
 * Exercises the engine runner by writing small bash scripts into temporary directories and
 * checking what run_engine returns. On success that is the script's standard output. On failure it
 * is an error built from the script path, the exit status or signal, and a detail taken from
 * standard error or, when that is blank, from standard output. Further tests cover the time-out,
 * which must also end processes the script started, and the choice of interpreter through
 * BRAMM_BASH. They also cover resolve_engine_script's preference for an environment override over
 * the copy staged under the data directory. push_optional_flag and contains_shell_metachar are
 * checked against tables of values.
 */
#include "commands/engine_runner.hpp"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>
#include <signal.h>

#include "support/scratch.hpp"

namespace bramm {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::EnvGuard;
using test::slurp;
using test::ScratchHome;
using test::TempDir;

// Writes the body byte for byte, replacing any earlier file, then adds owner read, write and
// execute bits so the file can also be started directly, as the PATH lookup test needs; the path
// is returned so a call can be used inline.
fs::path write_script(const fs::path& path, const std::string& body) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << body;
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
    return path;
}

// Gone, or a zombie nobody has reaped yet: either way it no longer runs.
bool process_gone(pid_t pid) {
    // Signal 0 only probes; failure means no such process is visible. A pid that still answers may
    // be a zombie, so the state letter in /proc/<pid>/stat decides.
    if (::kill(pid, 0) != 0) return true;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The command name in parentheses may itself hold ')', so the last one is taken; the state
    // letter sits two characters after it, e.g. in "42 (sh) Z 1" the ')' is at index 6 and the
    // letter at 8. An unreadable stat file leaves the line empty and counts as gone.
    auto close = line.rfind(')');
    return close == std::string::npos || line.substr(close + 2, 1) == "Z";
}

// ---------------------------------------------------------------------------------------------
// run_engine against small scripts: what the caller gets back.

struct RunCase {
    std::string name;
    std::string body; // the script, run by bash
    std::vector<std::string> args;
    // Whether run_engine should succeed; selects which of the two checks in the test applies.
    bool ok;
    std::string expected; // the output, or the error after "<script> "
    // Lets gtest name the case in failure messages instead of dumping its bytes.
    friend void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }
};

class RunEngineTest : public ::testing::TestWithParam<RunCase> {};

// Every case gets a 20-second limit that none of them should reach; failures are compared against
// the whole message, which starts with the script path and a space.
TEST_P(RunEngineTest, AnswersAsTheScriptEnds) {
    const auto& c = GetParam();
    TempDir dir;
    auto script = write_script(dir.path() / "engine.sh", c.body);
    auto result = run_engine(script, c.args, 20s);
    if (c.ok) {
        ASSERT_TRUE(result) << result.error();
        EXPECT_EQ(*result, c.expected);
    } else {
        // Streams the output when the call unexpectedly succeeded, so the failure shows what the
        // script printed.
        ASSERT_FALSE(result) << *result;
        EXPECT_EQ(result.error(), script.string() + " " + c.expected);
    }
}

// Errors read "exited with N — detail": the detail is standard error when it has non-blank text,
// else standard output, trimmed either way, and empty when both are blank; a kill by signal puts
// the word "signal" where the number goes. Invalid bytes in the output each become U+FFFD,
// arguments reach the script untouched by any shell, standard input is already at end of file, and
// the script leads its own session with no controlling terminal.
INSTANTIATE_TEST_SUITE_P(
    Runner, RunEngineTest,
    ::testing::Values(
        RunCase{"one_line_keeps_its_newline", "printf 'hello\\n'\n", {}, true, "hello\n"},
        RunCase{"exit_3_with_oops_on_stdout", "echo oops\nexit 3\n", {}, false,
                "exited with 3 \u2014 oops"},
        RunCase{"exit_1_in_silence", "exit 1\n", {}, false, "exited with 1 \u2014 "},
        RunCase{"stderr_is_the_detail_when_not_blank",
                "echo out\necho '  bad archive  ' >&2\nexit 2\n", {}, false,
                "exited with 2 \u2014 bad archive"},
        RunCase{"blank_stderr_falls_back_to_stdout",
                "printf '  partial\\n\\n'\necho '   ' >&2\nexit 4\n", {}, false,
                "exited with 4 \u2014 partial"},
        RunCase{"killed_by_a_signal", "echo dying >&2\nkill -KILL $$\n", {}, false,
                "exited with signal \u2014 dying"},
        RunCase{"invalid_utf8_becomes_replacement_characters", "printf 'a\\377b\\300\\n'\n", {},
                true, "a\uFFFDb\uFFFD\n"},
        RunCase{"each_argument_arrives_whole_and_unexpanded", "printf '[%s]\\n' \"$@\"\n",
                {"a b", "", "$HOME;x|y", "'q'", "--yes"}, true,
                "[a b]\n[]\n[$HOME;x|y]\n['q']\n[--yes]\n"},
        RunCase{"stdin_is_empty", "if read -r line; then echo got; else echo eof; fi\n", {}, true,
                "eof\n"},
        RunCase{"own_session_without_a_terminal",
                "[ \"$(ps -o sid= -p $$ | tr -d ' ')\" = \"$$\" ] && echo leader\n"
                "if (exec </dev/tty) 2>/dev/null; then echo tty; else echo no-tty; fi\n",
                {}, true, "leader\nno-tty\n"}),
    [](const auto& info) { return info.param.name; });

TEST(RunEngine, DrainsBothPipesOfFiftyMegabytes) {
    TempDir dir;
    // Standard error fills first: a runner that read standard output to its end before
    // touching standard error would block here until the time-out.
    auto script = write_script(dir.path() / "big.sh",
                               "head -c 5000000 /dev/zero >&2\n"
                               "head -c 52428800 /dev/zero | tr '\\0' x\n");
    // 52428800 bytes is 50 MiB, and the five million bytes on standard error alone far exceed a
    // pipe's buffer, so the script stalls unless each pipe is drained as it fills.
    auto result = run_engine(script, {}, 60s);
    // The error can carry the failed script's output, so only its start is printed.
    ASSERT_TRUE(result) << result.error().substr(0, 200);
    // Only standard output comes back: exactly 52428800 bytes, none of them from standard error.
    ASSERT_EQ(result->size(), 52428800u);
    EXPECT_EQ(result->find_first_not_of('x'), std::string::npos);
}

TEST(RunEngine, TimeOutKillsTheScriptAndWhatItStarted) {
    TempDir dir;
    auto pids = dir.path() / "pids";
    // The script backgrounds a long sleep, writes its own pid and the sleeper's to the file named
    // by its first argument, then waits, so only the time-out can end it.
    auto script = write_script(dir.path() / "slow.sh",
                               "sleep 120 &\n"
                               "echo $$ $! > \"$1\"\n"
                               "wait\n");
    auto started = std::chrono::steady_clock::now();
    auto result = run_engine(script, {pids.string()}, 1s);
    auto took = std::chrono::steady_clock::now() - started;

    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), script.string() + " timed out after 1s");
    // Far below the 120-second sleep: the runner must not have waited for the script or its child
    // to finish on their own.
    EXPECT_LT(took, 10s);

    std::istringstream in(slurp(pids));
    pid_t shell = 0, sleeper = 0;
    in >> shell >> sleeper;
    ASSERT_GT(shell, 0);
    ASSERT_GT(sleeper, 0);
    // Killed processes can take a moment to disappear; poll up to 100 times at 20 ms, about two
    // seconds, before judging.
    for (int i = 0; i < 100 && !(process_gone(shell) && process_gone(sleeper)); ++i)
        std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(process_gone(shell));
    EXPECT_TRUE(process_gone(sleeper));
}

TEST(RunEngine, ScriptThatClosesItsPipesStillMeetsTheDeadline) {
    TempDir dir;
    // Closing both output streams gives the runner end of file on each pipe at once while the
    // script keeps sleeping, so end of file alone must not end the wait for the deadline.
    auto script = write_script(dir.path() / "quiet.sh", "exec >&- 2>&-\nsleep 120\n");
    auto result = run_engine(script, {}, 1s);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), script.string() + " timed out after 1s");
}

TEST(RunEngine, SubSecondTimeOutReportsWholeSeconds) {
    TempDir dir;
    auto script = write_script(dir.path() / "slow.sh", "sleep 120\n");
    // 300 ms is reported in whole seconds, truncated down to 0.
    auto result = run_engine(script, {}, 300ms);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), script.string() + " timed out after 0s");
}

TEST(RunEngine, NamesTheScriptWithReplacementCharacters) {
    TempDir dir;
    // The file name holds a byte that is not valid UTF-8; the message shows it as U+FFFD while the
    // file on disk keeps the raw byte.
    auto script = write_script(dir.path() / "bad\xff" "name.sh", "exit 5\n");
    auto result = run_engine(script, {}, 20s);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(),
              dir.path().string() + "/bad\uFFFDname.sh exited with 5 \u2014 ");
}

// ---------------------------------------------------------------------------------------------
// The program: bash from the search path, or $BRAMM_BASH.

TEST(RunEngine, BlankBrammBashMeansBash) {
    // A BRAMM_BASH of only blanks counts as unset, so bash from the search path runs; the script
    // prints "bash" only when BASH_VERSION is set.
    TempDir dir;
    EnvGuard bash("BRAMM_BASH", "   ");
    auto script = write_script(dir.path() / "e.sh", "echo \"${BASH_VERSION:+bash}\"\n");
    auto result = run_engine(script, {}, 20s);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(*result, "bash\n");
}

TEST(RunEngine, BrammBashIsUsedWithItsBlanks) {
    TempDir dir;
    // A program whose name has blanks at both ends, found through the search path.
    write_script(dir.path() / " fakebash ", "#!/bin/sh\necho \"fake $# $2\"\n");
    const char* old_path = std::getenv("PATH");
    // Putting the temporary directory first on the search path lets the blank-padded name be found
    // there.
    EnvGuard path("PATH", dir.path().string() + ":" + (old_path ? old_path : ""));
    EnvGuard bash("BRAMM_BASH", " fakebash ");
    auto script = write_script(dir.path() / "e.sh", "echo real\n");
    auto result = run_engine(script, {"--yes"}, 20s);
    ASSERT_TRUE(result) << result.error();
    // The value is used untrimmed. The fake program receives the script path and then the
    // arguments, so $# is 2 and $2 is "--yes", and the script itself never runs.
    EXPECT_EQ(*result, "fake 2 --yes\n");
}

TEST(RunEngine, ProgramThatCannotStartIsASpawnFailure) {
    TempDir dir;
    // An absolute path to nothing makes starting the interpreter fail, which is reported apart
    // from any exit status.
    EnvGuard bash("BRAMM_BASH", (dir.path() / "no-such-bash").string());
    auto script = write_script(dir.path() / "e.sh", "echo real\n");
    auto result = run_engine(script, {}, 20s);
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().starts_with("failed to spawn bash for " + script.string() + ": "))
        << result.error();
    // Something must follow the colon: the reason the start failed.
    EXPECT_GT(result.error().size(), ("failed to spawn bash for " + script.string() + ": ").size());
}

// ---------------------------------------------------------------------------------------------
// resolve_engine_script

TEST(ResolveEngineScript, OverrideNamingAFileWins) {
    ScratchHome home;
    // A staged copy exists, so the checks below show the override is taken ahead of it.
    home.write("scripts/bramm-export.sh", "echo staged\n");
    TempDir dir;
    auto mine = write_script(dir.path() / "my-export.sh", "echo mine\n");
    auto link = dir.path() / "link.sh";
    fs::create_symlink(mine, link);
    {
        EnvGuard var("BRAMM_EXPORT_SCRIPT", mine.string());
        // A path naming a regular file is returned exactly as given.
        EXPECT_EQ(resolve_engine_script("BRAMM_EXPORT_SCRIPT", "bramm-export.sh"), mine);
    }
    EnvGuard var("BRAMM_EXPORT_SCRIPT", link.string());
    // A symbolic link is returned as the link's path, not resolved to its target.
    EXPECT_EQ(resolve_engine_script("BRAMM_EXPORT_SCRIPT", "bramm-export.sh"), link);
}

TEST(ResolveEngineScript, OverrideNamingNoFileIsRefusedWithoutLookingFurther) {
    ScratchHome home;
    home.write("scripts/bramm-import.sh", "echo staged\n");
    TempDir dir;
    // Both a directory and a missing path are refused, even though a staged script is present to
    // fall back on.
    for (auto target : {dir.path(), dir.path() / "missing.sh"}) {
        EnvGuard var("BRAMM_IMPORT_SCRIPT", target.string());
        auto result = resolve_engine_script("BRAMM_IMPORT_SCRIPT", "bramm-import.sh");
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(),
                  "BRAMM_IMPORT_SCRIPT points to '" + target.string() + "' which is not a file");
    }
}

TEST(ResolveEngineScript, BlankOverrideFallsBackToTheDataDirectory) {
    ScratchHome home;
    auto staged = home.write("scripts/bramm-export.sh", "echo staged\n");
    // Blanks, a tab among them, count as no override, so the copy under scripts/ in the data
    // directory is chosen.
    EnvGuard var("BRAMM_EXPORT_SCRIPT", " \t ");
    EXPECT_EQ(resolve_engine_script("BRAMM_EXPORT_SCRIPT", "bramm-export.sh"), staged);
}

TEST(ResolveEngineScript, MissingStagedScriptSaysWhereAndHow) {
    ScratchHome home;
    EnvGuard var("BRAMM_EXPORT_SCRIPT", std::nullopt);
    // A different staged script does not stand in for the one asked for.
    home.write("scripts/bramm-import.sh", "not the one asked for\n");
    auto result = resolve_engine_script("BRAMM_EXPORT_SCRIPT", "bramm-export.sh");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(),
              "engine script not found at '" + (home.dir() / "scripts/bramm-export.sh").string() +
                  "'. Run install.sh to stage the TavrickBRAMM engines into $BRAMM_HOME/scripts/ "
                  "(or set BRAMM_EXPORT_SCRIPT to its full path).");
}

TEST(ResolveEngineScript, NoHomeAtAllIsTheDataDirectoryError) {
    // With BRAMM_HOME unset and HOME empty no data directory can be found, and that is the error
    // reported rather than a missing script.
    EnvGuard brammhome("BRAMM_HOME", std::nullopt);
    EnvGuard homevar("HOME", "");
    EnvGuard var("BRAMM_EXPORT_SCRIPT", std::nullopt);
    auto result = resolve_engine_script("BRAMM_EXPORT_SCRIPT", "bramm-export.sh");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "cannot determine home directory (set BRAMM_HOME)");
}

// ---------------------------------------------------------------------------------------------
// push_optional_flag and contains_shell_metachar

struct FlagCase {
    std::string name;
    std::optional<std::string> value;
    std::vector<std::string> expected;
    friend void PrintTo(const FlagCase& c, std::ostream* os) { *os << c.name; }
};

class PushOptionalFlagTest : public ::testing::TestWithParam<FlagCase> {};

TEST_P(PushOptionalFlagTest, AddsOnlyValuesWithText) {
    std::vector<std::string> args{"--archive", "a.tar"};
    // Appends the flag and its value as two separate elements after what args already holds, and
    // only when the value has non-blank text.
    push_optional_flag(args, "--home", GetParam().value);
    std::vector<std::string> expected{"--archive", "a.tar"};
    expected.insert(expected.end(), GetParam().expected.begin(), GetParam().expected.end());
    EXPECT_EQ(args, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Runner, PushOptionalFlagTest,
    ::testing::Values(FlagCase{"absent", std::nullopt, {}}, FlagCase{"empty", "", {}},
                      FlagCase{"spaces_only", "   ", {}},
                      FlagCase{"unicode_blank", "\u3000\u00a0\n", {}},
                      FlagCase{"kept_untrimmed", "  x  ", {"--home", "  x  "}}),
    [](const auto& info) { return info.param.name; });

struct MetaCase {
    std::string name;
    std::string text;
    bool expected;
    friend void PrintTo(const MetaCase& c, std::ostream* os) { *os << c.name; }
};

class ShellMetacharTest : public ::testing::TestWithParam<MetaCase> {};

TEST_P(ShellMetacharTest, KnowsTheElevenCharacters) {
    EXPECT_EQ(contains_shell_metachar(GetParam().text), GetParam().expected);
}

// The eleven are ; ! | " $ & ( ) < > and the backtick. Percent, caret, backslash, single quote,
// carriage return, line feed, tab, space and non-ASCII text, fullwidth parentheses included, do
// not count.
INSTANTIATE_TEST_SUITE_P(
    Runner, ShellMetacharTest,
    ::testing::Values(
        MetaCase{"semicolon", "a;b", true}, MetaCase{"exclamation", "hey!", true},
        MetaCase{"bar", "x|y", true}, MetaCase{"double_quote", "say \"hi\"", true},
        MetaCase{"dollar", "$HOME", true}, MetaCase{"ampersand", "A&B", true},
        MetaCase{"open_paren", "x(", true}, MetaCase{"close_paren", ")", true},
        MetaCase{"less", "<in", true}, MetaCase{"greater", "out>", true},
        MetaCase{"backtick", "`id`", true}, MetaCase{"empty", "", false},
        MetaCase{"percent_and_caret", "100%^x", false},
        MetaCase{"backslash_and_single_quote", "C:\\Users\\o'brien", false},
        MetaCase{"line_breaks_and_blanks", "a\r\nb\t c", false},
        MetaCase{"windows_path", "D:\\Projects\\demo app\\src", false},
        MetaCase{"non_ascii", "caf\u00e9 \u2014 \uFF08wide\uFF09", false}),
    [](const auto& info) { return info.param.name; });

} // namespace
} // namespace bramm
