/*
 * Exercises the command helpers through what they return and leave on disk: resolving the data
 * directory from BRAMM_HOME and HOME, spotting parent-directory components under Windows path
 * rules, formatting epoch seconds as UTC dates, retrying with doubling pauses, staged file
 * replacement with backups, UTF-8 checks and read errors. Recorder captures each pause instead of
 * sleeping, so the number of retries is asserted exactly. File tests run inside a ScratchHome, and
 * the last group runs whole commands through call() to check that a rewritten file and its backup
 * keep the file's permission bits and owner.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <tuple>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "commands/helpers.hpp"
#include "support/scratch.hpp"

using namespace bramm;
using namespace bramm::test;
using namespace std::chrono_literals;

namespace {

// BRAMM_HOME is taken exactly as given, even with surrounding blanks or as a relative path.
// HOME/.claude is used instead when BRAMM_HOME is blank after Unicode-aware trimming or is not
// valid UTF-8.
TEST(DataDir, BramHomeUsedUntrimmedUnlessBlank) {
    EnvGuard home("HOME", "/home/u");
    {
        EnvGuard b("BRAMM_HOME", " D:\\data ");
        EXPECT_EQ(resolve_data_dir()->string(), " D:\\data ");
    }
    {
        EnvGuard b("BRAMM_HOME", "  \t ");
        EXPECT_EQ(resolve_data_dir()->string(), "/home/u/.claude");
    }
    {
        EnvGuard b("BRAMM_HOME", "\xE3\x80\x80"); // ideographic space only
        EXPECT_EQ(resolve_data_dir()->string(), "/home/u/.claude");
    }
    {
        EnvGuard b("BRAMM_HOME", "rel/dir");
        EXPECT_EQ(resolve_data_dir()->string(), "rel/dir");
    }
    {
        EnvGuard b("BRAMM_HOME", "\xff"); // not valid Unicode
        EXPECT_EQ(resolve_data_dir()->string(), "/home/u/.claude");
    }
    {
        // With BRAMM_HOME unset and HOME empty, no directory can be found, so the result is an
        // error rather than a path.
        EnvGuard b("BRAMM_HOME", std::nullopt);
        EnvGuard h("HOME", "");
        auto r = resolve_data_dir();
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), "cannot determine home directory (set BRAMM_HOME)");
    }
}

struct ParentCase {
    const char* name;
    const char* path;
    bool expected;
};

class ParentComponent : public testing::TestWithParam<ParentCase> {};

// Each case name becomes the test name through the lambda below, so a failing path is easy to
// find.
TEST_P(ParentComponent, FollowsWindowsPathRules) {
    EXPECT_EQ(has_parent_component(GetParam().path), GetParam().expected) << GetParam().path;
}

// The verbatim cases pin down that after the prefix only backslashes separate components, and the
// UNC cases show that the server and share part counts as prefix, so a ".." there is not a
// component.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParentComponent,
    testing::Values(ParentCase{"SlashMiddle", "a/../b", true}, ParentCase{"BackslashStart", "..\\x", true},
                    ParentCase{"DriveRelative", "C:..\\x", true}, ParentCase{"Alone", "..", true},
                    ParentCase{"Trailing", "a/..", true}, ParentCase{"Mixed", "a\\b/../c", true},
                    ParentCase{"ThreeDots", "a/.../b", false}, ParentCase{"DotsInName", "notes..md", false},
                    ParentCase{"DotDotX", "..x/y", false}, ParentCase{"XDotDot", "x../y", false},
                    ParentCase{"Plain", "C:\\Users\\u\\project", false}, ParentCase{"Empty", "", false},
                    ParentCase{"VerbatimBackslash", "\\\\?\\C:\\a\\..\\b", true},
                    ParentCase{"VerbatimSlashIsNotSeparator", "\\\\?\\C:\\a/../b", false},
                    ParentCase{"UncShareIsPrefix", "\\\\server\\..\\x", false},
                    ParentCase{"UncPath", "\\\\server\\share\\..\\x", true}),
    [](const auto& info) { return std::string(info.param.name); });

struct DateCase {
    const char* name;
    std::uint64_t seconds;
    const char* date;
};

class EpochDate : public testing::TestWithParam<DateCase> {};

// Dates are computed from whole days of 86400 seconds, with no leap seconds.
TEST_P(EpochDate, IsProlepticGregorianUtc) { EXPECT_EQ(format_epoch_date(GetParam().seconds), GetParam().date); }

// Worked check for Mar2100: 4107542400 - 4102444800 = 5097600 seconds = 59 days, and 31 days of
// January plus 28 of February lands on March 1, so 2100 is treated as a common year.
INSTANTIATE_TEST_SUITE_P(Cases, EpochDate,
                         testing::Values(DateCase{"Zero", 0, "1970-01-01"}, DateCase{"EndOfFirstDay", 86399, "1970-01-01"},
                                         DateCase{"SecondDay", 86400, "1970-01-02"},
                                         DateCase{"LeapDay2000", 951782400, "2000-02-29"},
                                         DateCase{"Year2100NotLeap", 4102444800, "2100-01-01"},
                                         DateCase{"Mar2100", 4107542400, "2100-03-01"},
                                         DateCase{"Year10000", 253402300800, "10000-01-01"},
                                         DateCase{"Max", UINT64_MAX, "584554051223-11-09"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EpochDate, DateTimeForm) {
    // 1700000000 mod 86400 = 80000 seconds = 22h 13m 20s into the day.
    EXPECT_EQ(format_epoch_datetime(1700000000), "2023-11-14T22:13:20Z");
    EXPECT_EQ(format_epoch_datetime(UINT64_MAX), "584554051223-11-09T07:00:15Z");
}

// Backoff is given a sleep callback, so recording each requested pause lets the tests run
// instantly while still checking the schedule.
struct Recorder {
    std::vector<std::chrono::milliseconds> pauses;
    Backoff backoff() {
        return Backoff{[this](std::chrono::milliseconds d) { pauses.push_back(d); }};
    }
};

// Two failures cost two pauses, 50ms then 100ms, and the third attempt succeeds.
TEST(Retry, SucceedsAfterTwoFailuresWithTwoPauses) {
    Recorder rec;
    int attempts = 0;
    auto r = retry_with_backoff(
        [&]() -> Result<void> {
            if (++attempts < 3) return fail("busy " + std::to_string(attempts));
            return {};
        },
        rec.backoff());
    EXPECT_TRUE(r);
    EXPECT_EQ(attempts, 3);
    EXPECT_EQ(rec.pauses, (std::vector<std::chrono::milliseconds>{50ms, 100ms}));
}

// Four attempts are made at most, with three pauses doubling from 50ms, and the error returned is
// the one from the last attempt.
TEST(Retry, GivesUpAfterFourAttemptsWithTheLastError) {
    Recorder rec;
    int attempts = 0;
    auto r = retry_with_backoff([&]() -> Result<void> { return fail("busy " + std::to_string(++attempts)); },
                                rec.backoff());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "busy 4");
    EXPECT_EQ(rec.pauses, (std::vector<std::chrono::milliseconds>{50ms, 100ms, 200ms}));
}

// Prefixes for the backup, serialize, temp and commit stages; the tests match the stage that
// failed by these prefixes.
const ReplaceTexts texts{"backup: ", "serialize: ", "temp: ", "commit: "};

// With no previous text there is nothing to back up, so an existing .bak stays as it was. The
// output is indented by two spaces with no trailing newline.
TEST(SafeReplace, NewFileGetsNoBackup) {
    ScratchHome home;
    home.write("settings.json.bak", "older");
    auto r = safe_replace(home.dir() / "settings.json", std::nullopt, json::Value{{"a", 1}}, texts);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(home.read("settings.json"), "{\n  \"a\": 1\n}");
    EXPECT_EQ(home.read("settings.json.bak"), "older");
    EXPECT_FALSE(fs::exists(home.dir() / "settings.json.tmp"));
}

// The backup holds the previous text byte for byte, not a reformatted copy.
TEST(SafeReplace, ExistingFileIsBackedUpVerbatim) {
    ScratchHome home;
    home.write("settings.json", "{ \"a\" : 0 }\n");
    auto r = safe_replace(home.dir() / "settings.json", std::string("{ \"a\" : 0 }\n"), json::Value{{"a", 2}}, texts);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(home.read("settings.json.bak"), "{ \"a\" : 0 }\n");
    EXPECT_EQ(home.read("settings.json"), "{\n  \"a\": 2\n}");
}

// A directory named like the backup makes the backup step fail before anything else is touched.
TEST(SafeReplace, FailedBackupLeavesEverythingUntouched) {
    ScratchHome home;
    home.write("settings.json", "{}");
    fs::create_directories(home.dir() / "settings.json.bak"); // cannot be written as a file
    Recorder rec;
    auto r = safe_replace(home.dir() / "settings.json", std::string("{}"), json::Value{{"a", 1}}, texts, rec.backoff());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "backup: Is a directory (os error 21)");
    // Three pauses mean four attempts, the same schedule as the Retry tests.
    EXPECT_EQ(rec.pauses.size(), 3u); // retried like any other failure
    EXPECT_EQ(home.read("settings.json"), "{}");
    EXPECT_FALSE(fs::exists(home.dir() / "settings.json.tmp"));
}

// Renaming onto a non-empty directory fails at the commit stage.
TEST(SafeReplace, FailedRenameKeepsTheTargetAndLeavesNoStagingFile) {
    ScratchHome home;
    // A directory in the target's place cannot be replaced by a file.
    fs::create_directories(home.dir() / "flags.json" / "inside");
    Recorder rec;
    auto r = safe_replace(home.dir() / "flags.json", std::nullopt, json::Value::object(), texts, rec.backoff());
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().starts_with("commit: ")) << r.error();
    EXPECT_TRUE(fs::is_directory(home.dir() / "flags.json"));
    // Only flags.json may remain: no staging file and no backup.
    for (const auto& e : fs::directory_iterator(home.dir()))
        EXPECT_EQ(e.path().filename(), "flags.json") << "left behind: " << e.path();
}

// Leading and trailing Unicode blanks and the line ending are stripped. In lossy decoding each
// invalid or truncated sequence becomes one replacement sequence.
TEST(Text, TrimAndLossyDecoding) {
    EXPECT_EQ(trim_unicode("\xC2\xA0 demo \r\n"), "demo");
    EXPECT_EQ(to_utf8_lossy("a\xff" "b\xe2\x82"), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
    EXPECT_TRUE(is_valid_utf8("Café ß 😀"));
    EXPECT_FALSE(is_valid_utf8("\xed\xa0\x80")); // a surrogate
    EXPECT_FALSE(is_valid_utf8("\xc0\xaf"));     // overlong
}

// Messages carry the system's error text with its errno number appended.
TEST(Files, ReadErrorsCarryTheSystemText) {
    ScratchHome home;
    auto missing = read_file(home.dir() / "nope");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, ReadError::Kind::NotFound);
    EXPECT_EQ(missing.error().message, "No such file or directory (os error 2)");
    auto dir = read_file(home.dir());
    ASSERT_FALSE(dir);
    EXPECT_EQ(dir.error().message, "Is a directory (os error 21)");
    home.write("bad", "\xff");
    // read_text_file adds a UTF-8 check on top of read_file.
    EXPECT_EQ(read_text_file(home.dir() / "bad").error().message, "stream did not contain valid UTF-8");
}

} // namespace

namespace {

// Writing through a symlink updates the file it points to and leaves the link in place.
TEST(AtomicReplace, WritesWholeTextAndKeepsALinkALink) {
    ScratchHome home;
    home.write("real/projects.json", "old");
    fs::create_symlink(home.dir() / "real" / "projects.json", home.dir() / "projects.json");
    ASSERT_TRUE(replace_file_atomically(home.dir() / "projects.json", "new text"));
    EXPECT_TRUE(fs::is_symlink(home.dir() / "projects.json"));
    EXPECT_EQ(home.read("real/projects.json"), "new text");
    ASSERT_TRUE(replace_file_atomically(home.dir() / "plain.json", "first"));
    EXPECT_EQ(home.read("plain.json"), "first");
    // No temporary file is left behind.
    for (const auto& e : fs::directory_iterator(home.dir()))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
    // A missing parent directory fails with the system's error text instead of being created.
    auto r = replace_file_atomically(home.dir() / "missing-dir" / "x.json", "x");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "No such file or directory (os error 2)");
}

} // namespace

namespace {

// A data file that the user keeps private (settings.json may hold tokens) or read-only stays so
// when a command rewrites it, and its backup is no more readable than the file it copies.
struct KeptModeCase {
    const char* name;
    const char* command;
    const char* args; // {work}: a folder outside the data directory
    const char* file;
    const char* text; // the file before the command
    bool backup;
};

// GoogleTest calls this to print a parameter in failure messages, showing the case name instead of
// a raw byte dump.
void PrintTo(const KeptModeCase& c, std::ostream* os) { *os << c.name; }

const char* const one_project_registry =
    R"({"defaults":{"newProjectBase":"/p","templatePath":"/t"},"projects":[)"
    R"({"claudeMd":"/w/CLAUDE.md","description":"","directory":"/w","id":"demo",)"
    R"("name":"Demo","progressFile":"/w/P.md","requireDocumentation":true}]})";

// Only the two retention writers are expected to leave a .bak; the projects.json writers are
// checked for mode and owner alone.
const KeptModeCase kept_mode_writers[] = {
    {"Retention", "set_retention_setting", R"({"days":5})", "settings.json",
     R"({"cleanupPeriodDays": 30, "env": {"TOKEN": "secret"}})", true},
    {"RetentionConfigured", "set_retention_configured", R"({"value":true})",
     "tavrickbramm-features.json", R"({"version": 1})", true},
    {"SettingChange", "update_project_setting", R"({"id":"demo","key":"name","value":"x"})",
     "projects.json", one_project_registry, false},
    {"Scaffold", "scaffold_project", R"({"name":"N","id":"n","directory":"{work}/n","description":""})",
     "projects.json", one_project_registry, false},
    {"Import", "import_session", R"({"directory":"{work}","name":"N","id":"n","description":""})",
     "projects.json", one_project_registry, false},
};

// Masking with 07777 drops the file-type bits and keeps the permission, setuid, setgid and sticky
// bits, so the result compares directly with chmod values.
mode_t mode_of(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

// Each case is combined with each mode, giving 5 × 3 = 15 tests.
class KeptMode : public testing::TestWithParam<std::tuple<KeptModeCase, mode_t>> {};

TEST_P(KeptMode, RewrittenFileAndItsBackupKeepTheFilesMode) {
    const auto& [c, mode] = GetParam();
    ScratchHome home;
    TempDir work;
    const fs::path file = home.write(c.file, c.text);
    ASSERT_EQ(::chmod(file.c_str(), mode), 0);
    // Run as root, the program may keep another owner too; otherwise the owner is the user.
    if (::geteuid() == 0) {
        // Only root may change a file's owner, so an owner other than root can be given, and
        // checked afterwards, only when running as root.
        ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
    }
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);

    std::string args = c.args;
    // Only the first "{work}" is replaced; 6 is its length.
    if (auto at = args.find("{work}"); at != std::string::npos) args.replace(at, 6, work.path().string());
    auto r = call(c.command, args);
    ASSERT_TRUE(r) << r.error();
    // The text must change, or an unchanged mode and owner would prove nothing.
    ASSERT_NE(home.read(c.file), c.text) << "the file was not rewritten";

    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    if (c.backup) {
        const fs::path bak = home.dir() / (std::string(c.file) + ".bak");
        EXPECT_EQ(home.read(std::string(c.file) + ".bak"), c.text);
        EXPECT_EQ(mode_of(bak), mode);
    }
}

INSTANTIATE_TEST_SUITE_P(Writers, KeptMode,
                         testing::Combine(testing::ValuesIn(kept_mode_writers),
                                          testing::Values(mode_t{0600}, mode_t{0640}, mode_t{0400})),
                         [](const auto& info) {
                             // "%03o" turns 0640 into "640", naming the test, for example,
                             // Retention_640.
                             char mode[8];
                             std::snprintf(mode, sizeof mode, "%03o", std::get<1>(info.param));
                             return std::string(std::get<0>(info.param).name) + "_" + mode;
                         });

TEST(KeptModeOfNewFiles, DefaultModeAndAFirstBackupTakesTheFilesMode) {
    ScratchHome home;
    // umask can only be read by setting it, so it is set to 0 and restored at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ASSERT_TRUE(call("set_retention_setting", R"({"days":5})"));
    // A newly created file gets the default mode, for example 0644 under a umask of 022.
    EXPECT_EQ(mode_of(home.dir() / "settings.json"), 0666 & ~mask);

    // A backup left by an earlier write, readable by all, takes the mode of what it now copies.
    ASSERT_EQ(::chmod((home.dir() / "settings.json").c_str(), 0600), 0);
    home.write("settings.json.bak", "{}");
    ASSERT_EQ(::chmod((home.dir() / "settings.json.bak").c_str(), 0644), 0);
    ASSERT_TRUE(call("set_retention_setting", R"({"days":6})"));
    EXPECT_EQ(mode_of(home.dir() / "settings.json.bak"), 0600u);
    EXPECT_EQ(mode_of(home.dir() / "settings.json"), 0600u);
}

} // namespace
