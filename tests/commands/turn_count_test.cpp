/*
 * Drives the turn-count commands through the command dispatcher against a scratch home directory
 * and checks both their JSON replies and the files they leave behind. Counter files under
 * session-env are written with chosen contents and modification times. get_turn_count reports the
 * highest recent counter, how many recent counters are nonzero, and the last documentation stamp.
 * reset_turn_count zeroes counters and writes a millisecond stamp, and trigger_documentation
 * writes a seconds marker. The age rule is also checked directly through turn_counters::summarise
 * with a fixed clock, and one test reads counters produced by a shell script from the source tree.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "commands/turn_count.hpp"
#include "support/scratch.hpp"

using namespace bramm;
using namespace bramm::test;
using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::system_clock;

// Sets a file's modification time to exactly `when` (nanoseconds kept), without following links.
void set_mtime(const fs::path& path, Clock::time_point when) {
    // Works in whole nanoseconds so seconds and remainder can be split exactly; for example
    // 5'000'000'007 ns gives tv_sec 5 and tv_nsec 7.
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch()).count();
    timespec times[2];
    // For utimensat the first entry is the access time and the second the modification time; both
    // get the same value.
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(ns / 1'000'000'000);
    times[0].tv_nsec = times[1].tv_nsec = static_cast<long>(ns % 1'000'000'000);
    // AT_SYMLINK_NOFOLLOW changes a link's own times rather than those of its target.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Writes a counter changed `ago` before now.
fs::path counter(const ScratchHome& home, const std::string& name, const std::string& text,
                 Clock::duration ago = 1s) {
    fs::path p = home.write("session-env/" + name, text);
    // The time is set after writing, because the write itself stamps the file with the current
    // time.
    set_mtime(p, Clock::now() - ago);
    return p;
}

// Runs get_turn_count and parses its reply. On failure it records a non-fatal failure and returns
// an empty value, so the caller's field checks fail instead of the test stopping.
json::Value turn_count() {
    auto r = call_json("get_turn_count");
    EXPECT_TRUE(r) << r.error();
    return r ? *r : json::Value();
}

TEST(TurnCount, NothingWrittenYetGivesZerosAndNull) {
    ScratchHome home;
    auto r = call("get_turn_count");
    ASSERT_TRUE(r) << r.error();
    // With no session-env entries the reply still carries every key: zero counts and a null stamp
    // rather than a missing field.
    EXPECT_EQ(*r, R"({"count":0,"activeSessions":0,"lastDocumentedAt":null})");
}

// Counter b is recent but holds 0, so it adds nothing to activeSessions. Counter c holds the
// highest value but is 400 seconds old, so the count is 12, from a alone.
TEST(TurnCount, HighestRecentCounterAndActiveSessions) {
    ScratchHome home;
    counter(home, "turn-count-a", "12", 10s);
    counter(home, "turn-count-b", "0", 5s);
    counter(home, "turn-count-c", "40", 400s);
    auto v = turn_count();
    EXPECT_EQ(v["count"], 12);
    EXPECT_EQ(v["activeSessions"], 1);
}

// 299 seconds is inside the window and 301 is outside it. A modification time an hour ahead counts
// as recent, so the count is max(5, 7) = 7 with two active sessions.
TEST(TurnCount, AgeRuleKeepsRecentAndFutureCounters) {
    ScratchHome home;
    counter(home, "turn-count-recent", "5", 299s);
    counter(home, "turn-count-stale", "90", 301s);
    counter(home, "turn-count-future", "7", -3600s);
    auto v = turn_count();
    EXPECT_EQ(v["count"], 7);
    EXPECT_EQ(v["activeSessions"], 2);
}

TEST(TurnCount, ExactlyThreeHundredSecondsIsKeptOneNanosecondMoreIsNot) {
    ScratchHome home;
    // The stamp has a sub-second part, so the at-limit check passes only if the file time keeps
    // its fractional seconds; a time cut to whole seconds would look over 300 seconds old and be
    // dropped.
    const auto stamp = Clock::time_point(std::chrono::duration_cast<Clock::duration>(
        std::chrono::nanoseconds(1'700'000'000'123'456'789)));
    set_mtime(home.write("session-env/turn-count", "9"), stamp);
    const fs::path env = home.dir() / "session-env";

    // summarise takes the directory and the current time as arguments, which lets the boundary be
    // tested without the real clock.
    auto at_limit = turn_counters::summarise(env, stamp + 300s);
    EXPECT_EQ(at_limit.count, 9u);
    EXPECT_EQ(at_limit.activeSessions, 1u);

    auto past_limit = turn_counters::summarise(env, stamp + 300s + 1ns);
    EXPECT_EQ(past_limit.count, 0u);
    EXPECT_EQ(past_limit.activeSessions, 0u);
}

// One counter text and the count it must yield. name becomes the test's suffix, so it must be a
// unique identifier.
struct ContentCase {
    const char* name;
    std::string text;
    unsigned expected;
};

class CounterContent : public testing::TestWithParam<ContentCase> {};

TEST_P(CounterContent, ReadsAsUnsignedDecimalOrZero) {
    ScratchHome home;
    counter(home, "turn-count", GetParam().text);
    auto v = turn_count();
    EXPECT_EQ(v["count"], GetParam().expected);
    // A counter read as 0, whether written as 0 or rejected as malformed, is not an active
    // session.
    EXPECT_EQ(v["activeSessions"], GetParam().expected > 0 ? 1 : 0);
}

// Only a whole unsigned decimal is accepted, with optional surrounding blanks and one leading
// plus. The Largest and Overflow pair put the upper bound at 4294967295, the largest 32-bit
// unsigned value. Anything else reads as 0 rather than as an error, including minus zero, a NUL
// byte and invalid UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Cases, CounterContent,
    testing::Values(ContentCase{"Plain", "7", 7}, ContentCase{"BlanksAndLineFeed", " \t7\n", 7},
                    ContentCase{"CrLf", "7\r\n", 7}, ContentCase{"PlusSign", "+7", 7},
                    ContentCase{"Largest", "4294967295", 4294967295u},
                    ContentCase{"Overflow", "4294967296", 0},
                    ContentCase{"HugeOverflow", "184467440737095516160", 0},
                    ContentCase{"Minus", "-7", 0}, ContentCase{"MinusZero", "-0", 0},
                    ContentCase{"Fraction", "7.0", 0}, ContentCase{"Letters", "seven", 0},
                    ContentCase{"DigitsThenLetters", "7a", 0}, ContentCase{"Empty", "", 0},
                    ContentCase{"BlanksOnly", "  \n", 0}, ContentCase{"SignAlone", "+", 0},
                    ContentCase{"TwoSigns", "++7", 0}, ContentCase{"InnerBlank", "1 2", 0},
                    ContentCase{"Zero", "0", 0},
                    ContentCase{"InvalidUtf8", std::string("7\xff", 2), 0},
                    ContentCase{"NulByte", std::string("7\0", 2), 0},
                    ContentCase{"FullWidthSpaceAround",
                                "\xE3\x80\x80"
                                "8\xE3\x80\x80",
                                8}),
    [](const auto& info) { return std::string(info.param.name); });

// A counter name is either exactly turn-count or begins with turn-count- in that letter case. Only
// regular files are read, so the directory, the link to a file holding 60 and the pipe are all
// skipped, and the count is 3.
TEST(TurnCount, OnlyCounterNamesAndRegularFilesCount) {
    ScratchHome home;
    counter(home, "turn-count-", "3");      // the bare prefix qualifies
    counter(home, "turn-countx", "50");     // no hyphen
    counter(home, "Turn-Count-a", "51");    // letter case differs
    counter(home, "my-turn-count-a", "52"); // prefix not at the start
    fs::create_directories(home.dir() / "session-env/turn-count-dir");
    fs::path target = home.write("elsewhere/target", "60");
    fs::create_symlink(target, home.dir() / "session-env/turn-count-link");
    // The pipe never has a writer during the test, so any open of it for reading would wait
    // forever.
    ASSERT_EQ(::mkfifo((home.dir() / "session-env/turn-count-pipe").c_str(), 0600), 0);

    auto v = turn_count(); // must not block on the pipe
    EXPECT_EQ(v["count"], 3);
    EXPECT_EQ(v["activeSessions"], 1);
}

// An expected value of nullopt means the reply must carry null for lastDocumentedAt.
struct StampCase {
    const char* name;
    std::string text;
    std::optional<double> expected;
};

class DocumentationStamp : public testing::TestWithParam<StampCase> {};

TEST_P(DocumentationStamp, ReadsAsFiniteFloatOrNull) {
    ScratchHome home;
    home.write("session-env/last-doc-timestamp", GetParam().text);
    auto v = turn_count();
    // Exact double equality is used, so every expected value is one a double holds exactly.
    if (GetParam().expected)
        EXPECT_EQ(v["lastDocumentedAt"].get<double>(), *GetParam().expected);
    else
        EXPECT_TRUE(v["lastDocumentedAt"].is_null()) << v.dump();
}

// Unlike counters, the stamp accepts fractions, exponents and a minus sign. It must still be the
// whole trimmed text, and any non-finite value is reported as null, including 1e400, which
// overflows a double.
INSTANTIATE_TEST_SUITE_P(
    Cases, DocumentationStamp,
    testing::Values(
        StampCase{"Milliseconds", "1712345678901", 1712345678901.0},
        StampCase{"Blanks", " 1712345678901\n", 1712345678901.0}, StampCase{"Fraction", "1.5", 1.5},
        StampCase{"Exponent", "1e3", 1000.0}, StampCase{"Plus", "+5", 5.0},
        StampCase{"Minus", "-5", -5.0}, StampCase{"Letters", "soon", std::nullopt},
        StampCase{"Empty", "", std::nullopt}, StampCase{"SignAlone", "+", std::nullopt},
        StampCase{"PlusMinus", "+-5", std::nullopt}, StampCase{"Trailing", "5x", std::nullopt},
        StampCase{"Infinity", "inf", std::nullopt}, StampCase{"NotANumber", "NaN", std::nullopt},
        StampCase{"OverflowsToInfinity", "1e400", std::nullopt},
        StampCase{"InvalidUtf8", "\xff", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct DataDirCase {
    const char* command;
};

class NoDataDirectory : public testing::TestWithParam<DataDirCase> {};

// With BRAMM_HOME unset and HOME empty there is no data directory. Each of the three commands
// fails with its own name as prefix; none of them falls back to another directory.
TEST_P(NoDataDirectory, NamesTheCommand) {
    EnvGuard bramm("BRAMM_HOME", std::nullopt);
    EnvGuard home("HOME", "");
    auto r = call(GetParam().command);
    ASSERT_FALSE(r) << *r;
    EXPECT_EQ(r.error(), std::string(GetParam().command) +
                             ": cannot determine home directory (set BRAMM_HOME)");
}

INSTANTIATE_TEST_SUITE_P(Commands, NoDataDirectory,
                         testing::Values(DataDirCase{"get_turn_count"},
                                         DataDirCase{"reset_turn_count"},
                                         DataDirCase{"trigger_documentation"}),
                         [](const auto& info) { return std::string(info.param.command); });

// Milliseconds since the epoch, the same unit reset_turn_count writes, used to bracket the stamp.
std::int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
        .count();
}

// Reset touches every counter-named regular file regardless of age, so turn-count and
// turn-count-old make the count of 2. turn-countx, the directory and the link are left as they
// were, and the link's target keeps 60.
TEST(ResetTurnCount, ZeroesEveryCounterFileAndStampsMilliseconds) {
    ScratchHome home;
    counter(home, "turn-count", "12");
    counter(home, "turn-count-old", "40", 4000s); // stale counters are reset too
    counter(home, "turn-countx", "5");
    fs::create_directories(home.dir() / "session-env/turn-count-dir");
    fs::path target = home.write("elsewhere/target", "60");
    fs::create_symlink(target, home.dir() / "session-env/turn-count-link");

    // The stamp must fall between readings taken just before and just after the call, which shows
    // it holds the current time.
    const auto before = now_ms();
    auto r = call_json("reset_turn_count");
    const auto after = now_ms();
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, "Reset 2 counter file(s)");

    EXPECT_EQ(home.read("session-env/turn-count"), "0");
    EXPECT_EQ(home.read("session-env/turn-count-old"), "0");
    EXPECT_EQ(home.read("session-env/turn-countx"), "5");
    EXPECT_EQ(home.read("elsewhere/target"), "60");
    EXPECT_TRUE(fs::is_directory(home.dir() / "session-env/turn-count-dir"));

    const std::string stamp = home.read("session-env/last-doc-timestamp");
    // A current time in milliseconds has 13 digits, which tells it apart from the 10-digit seconds
    // marker of trigger_documentation.
    ASSERT_EQ(stamp.size(), 13u) << stamp; // milliseconds
    EXPECT_GE(std::stoll(stamp), before);
    EXPECT_LE(std::stoll(stamp), after);

    auto v = turn_count();
    EXPECT_EQ(v["count"], 0);
    EXPECT_EQ(v["activeSessions"], 0);
    // After a reset every counter reads 0, so nothing is active, and lastDocumentedAt equals the
    // written digits converted to double.
    EXPECT_EQ(v["lastDocumentedAt"].get<double>(), static_cast<double>(std::stoll(stamp)));
}

// With no session-env directory, the reset creates it, resets nothing and still writes the stamp.
TEST(ResetTurnCount, WithoutSessionEnvCreatesItAndStillStamps) {
    ScratchHome home;
    auto r = call_json("reset_turn_count");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, "Reset 0 counter file(s)");
    EXPECT_EQ(home.read("session-env/last-doc-timestamp").size(), 13u);
}

TEST(ResetTurnCount, SessionEnvThatCannotBeCreated) {
    ScratchHome home;
    // A regular file at the session-env path makes directory creation fail. The system's message
    // follows the command name and the step text.
    home.write("session-env", "a file in the way");
    auto r = call("reset_turn_count");
    ASSERT_FALSE(r) << *r;
    EXPECT_EQ(r.error(),
              "reset_turn_count: failed to create session-env dir: Not a directory (os error 20)");
}

TEST(TriggerDocumentation, WritesSecondsMarker) {
    ScratchHome home;
    const auto before =
        std::chrono::duration_cast<std::chrono::seconds>(Clock::now().time_since_epoch()).count();
    auto r = call_json("trigger_documentation");
    ASSERT_TRUE(r) << r.error();
    const std::string marker = home.read("session-env/doc-trigger");
    ASSERT_EQ(marker.size(), 10u) << marker; // seconds, unlike the millisecond stamp
    EXPECT_GE(std::stoll(marker), before);
    // Five seconds of slack allows for a slow run; the reply quotes the exact marker text.
    EXPECT_LE(std::stoll(marker), before + 5);
    EXPECT_EQ(*r, "Documentation trigger created at " + marker);
}

// Each block makes one step fail. A file where session-env should be stops directory creation, and
// a directory named doc-trigger stops the marker write; each failure has its own step text.
TEST(TriggerDocumentation, ReportsEachFailingStep) {
    {
        ScratchHome home;
        home.write("session-env", "");
        auto r = call("trigger_documentation");
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), "trigger_documentation: failed to create session-env dir: Not a "
                             "directory (os error 20)");
    }
    {
        ScratchHome home;
        fs::create_directories(home.dir() / "session-env/doc-trigger");
        auto r = call("trigger_documentation");
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(),
                  "trigger_documentation: failed to write marker: Is a directory (os error 21)");
    }
}

TEST(TurnCount, ReadsWhatTheHookScriptsWrite) {
    ScratchHome home;
    // The script under tools runs with bash and is told to write 14 turns into the scratch home,
    // so this checks that get_turn_count reads the file format the script writes.
    const std::string script = std::string(BRAMM_SOURCE_DIR) + "/tools/hook-standin.sh";
    const std::string command =
        "bash '" + script + "' --dir '" + home.dir().string() + "' --turns 14";
    // std::system returns 0 here only when bash ran and exited with status 0.
    ASSERT_EQ(std::system(command.c_str()), 0);
    auto v = turn_count();
    EXPECT_EQ(v["count"], 14);
    EXPECT_EQ(v["activeSessions"], 1);

    ASSERT_TRUE(call("reset_turn_count"));
    v = turn_count();
    EXPECT_EQ(v["count"], 0);
    // After the reset the count is 0 and the stamp exists, so lastDocumentedAt is a number rather
    // than null.
    EXPECT_TRUE(v["lastDocumentedAt"].is_number());
}

} // namespace
