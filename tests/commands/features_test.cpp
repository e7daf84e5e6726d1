/*
 * Drives the feature-flag and retention commands by name through call and call_json against a
 * scratch data directory, then checks both the answers and the files left on disk. get_features
 * reads the features file strictly: an object, or an array of up to four values in the answer's
 * field order, where type errors, a repeated version or trailing text fail, while a missing file
 * gives the defaults. get_retention_setting reads cleanupPeriodDays from settings.json leniently,
 * falling back to 36500 for anything but a whole non-negative number. The two writers parse the
 * old object, set one key, copy the old text to a .bak file and put the new text in place through
 * a temporary file, writing keys sorted with two-space indentation. The refusals and failures
 * tested here leave the target's bytes unchanged.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include <sys/resource.h>

#include "commands/json.hpp"
#include "support/scratch.hpp"

using namespace bramm;
using namespace bramm::test;

namespace {

// The answer for a file that sets nothing: all three flags false and version 1, fields always in
// this order.
const std::string defaults =
    R"({"veracrypt":false,"personal_presets":false,"retentionConfigured":false,"version":1})";
// Prefix shared by the parse errors; read errors, such as invalid UTF-8, carry a different one.
const std::string features_parse = "get_features: failed to parse features file: ";

struct FeaturesCase {
    const char* name;
    std::string file;
    std::string expected; // compact answer, or the error text when `ok` is false
    // Cases succeed unless they set this to false.
    bool ok = true;
};

class Features : public testing::TestWithParam<FeaturesCase> {};

TEST_P(Features, ReadsTheFlagsRecordStrictly) {
    ScratchHome home;
    // The text is written as given, so malformed content reaches the reader unchanged.
    home.write("tavrickbramm-features.json", GetParam().file);
    auto r = call("get_features");
    expect_answer(r, GetParam().ok, GetParam().expected);
}

// Arrays fill fields by position (first flag, personal_presets, retentionConfigured, version), so
// [false,false,true,7] sets the last two, and a shorter array keeps defaults for the rest. Unknown
// keys may repeat and hold anything, but a repeated version fails. The first flag answers false
// even when the file sets it true. Error columns point at the last character of the bad value: in
// {"personal_presets":null} the null ends at column 24. Invalid UTF-8 fails while reading, before
// any parsing.
INSTANTIATE_TEST_SUITE_P(
    Cases, Features,
    testing::Values(
        FeaturesCase{"EmptyObject", "{}", defaults},
        FeaturesCase{
            "VaultFlagAlwaysOff", R"({"veracrypt":true,"retentionConfigured":true,"extra":1})",
            R"({"veracrypt":false,"personal_presets":false,"retentionConfigured":true,"version":1})"},
        FeaturesCase{
            "AllFields",
            "{\n  \"personal_presets\": true,\n  \"version\": 3,\n  \"retentionConfigured\": "
            "false\n}",
            R"({"veracrypt":false,"personal_presets":true,"retentionConfigured":false,"version":3})"},
        FeaturesCase{
            "UnknownKeysAnyKindAndRepeated", R"({"x":null,"x":[1,{}],"version":2})",
            R"({"veracrypt":false,"personal_presets":false,"retentionConfigured":false,"version":2})"},
        FeaturesCase{
            "ArrayForm", "[true,true]",
            R"({"veracrypt":false,"personal_presets":true,"retentionConfigured":false,"version":1})"},
        FeaturesCase{
            "FullArrayForm", "[false,false,true,7]",
            R"({"veracrypt":false,"personal_presets":false,"retentionConfigured":true,"version":7})"},
        FeaturesCase{"EmptyArray", "[]", defaults},
        FeaturesCase{"FlagAsString", R"({"retentionConfigured":"yes"})",
                     features_parse +
                         "invalid type: string \"yes\", expected a boolean at line 1 column 28",
                     false},
        FeaturesCase{"FlagNull", R"({"personal_presets":null})",
                     features_parse + "invalid type: null, expected a boolean at line 1 column 24",
                     false},
        FeaturesCase{"FlagAsNumber", R"({"veracrypt":1})",
                     features_parse +
                         "invalid type: integer `1`, expected a boolean at line 1 column 15",
                     false},
        FeaturesCase{"VersionTwice", R"({"version":1,"version":2})",
                     features_parse + "duplicate field `version` at line 1 column 25", false},
        FeaturesCase{"VersionNegative", R"({"version":-1})",
                     features_parse +
                         "invalid value: integer `-1`, expected u32 at line 1 column 14",
                     false},
        FeaturesCase{"TrailingText", R"({"version":1} {})",
                     features_parse + "trailing characters at line 1 column 15", false},
        FeaturesCase{"ArrayTooLong", "[true,true,true,1,1]",
                     features_parse + "invalid length 5, expected struct FeatureFlags with at most "
                                      "4 elements at line 1 column 20",
                     false},
        FeaturesCase{"ArrayWrongKind", "[true,1]",
                     features_parse +
                         "invalid type: integer `1`, expected a boolean at line 1 column 8",
                     false},
        FeaturesCase{"RootNull", "null",
                     features_parse +
                         "invalid type: null, expected struct FeatureFlags at line 1 column 4",
                     false},
        FeaturesCase{"Empty", "", features_parse + "EOF while parsing a value at line 1 column 0",
                     false},
        FeaturesCase{
            "InvalidUtf8", "{\"x\":\"\xc3\"}",
            "get_features: failed to read features file: stream did not contain valid UTF-8",
            false}),
    [](const auto& info) { return std::string(info.param.name); });

// A missing file gives the defaults, and so does having no data directory at all, with BRAMM_HOME
// unset and HOME empty; the retention commands treat that second case as an error.
TEST(FeaturesFile, MissingFileOrDataDirectoryGivesDefaults) {
    {
        ScratchHome home;
        auto r = call("get_features");
        ASSERT_TRUE(r) << r.error();
        EXPECT_EQ(*r, defaults);
    }
    {
        EnvGuard bramm("BRAMM_HOME", std::nullopt);
        EnvGuard home("HOME", "");
        auto r = call("get_features");
        ASSERT_TRUE(r) << r.error();
        EXPECT_EQ(*r, defaults);
    }
}

TEST(FeaturesFile, DirectoryInItsPlaceIsAReadError) {
    ScratchHome home;
    // A directory at the file's path is not treated as missing: reading it fails, and the OS
    // message comes through with its error number.
    fs::create_directories(home.dir() / "tavrickbramm-features.json");
    auto r = call("get_features");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(),
              "get_features: failed to read features file: Is a directory (os error 21)");
}

struct RetentionCase {
    const char* name;
    std::string file;
    std::uint32_t expected;
};

class Retention : public testing::TestWithParam<RetentionCase> {};

TEST_P(Retention, ReadsCleanupPeriodOrTheDefault) {
    ScratchHome home;
    home.write("settings.json", GetParam().file);
    auto r = call("get_retention_setting");
    ASSERT_TRUE(r) << r.error();
    // The answer is the number alone, in decimal.
    EXPECT_EQ(*r, std::to_string(GetParam().expected));
}

// Only a plain integer literal from 0 up to 18446744073709551615 counts, and its low 32 bits are
// kept: 4294967297 is 2^32 + 1, so 1 is answered, and the 64-bit maximum keeps 4294967295. One
// past that maximum, fractions or exponents such as 30.0 or 3e1, text, negatives, null, booleans,
// a missing key, a non-object root, non-JSON, empty input and arrays nested 200 deep all give
// 36500. A repeated key takes its last value.
INSTANTIATE_TEST_SUITE_P(
    Cases, Retention,
    testing::Values(RetentionCase{"Days", R"({"model":"x","cleanupPeriodDays":30})", 30},
                    RetentionCase{"Zero", R"({"cleanupPeriodDays":0})", 0},
                    RetentionCase{"LowBitsOfLargeValue", R"({"cleanupPeriodDays":4294967297})", 1},
                    RetentionCase{"LargestUnsigned",
                                  R"({"cleanupPeriodDays":18446744073709551615})", 4294967295u},
                    RetentionCase{"BeyondSixtyFourBits",
                                  R"({"cleanupPeriodDays":18446744073709551616})", 36500},
                    RetentionCase{"Fraction", R"({"cleanupPeriodDays":30.0})", 36500},
                    RetentionCase{"Exponent", R"({"cleanupPeriodDays":3e1})", 36500},
                    RetentionCase{"Text", R"({"cleanupPeriodDays":"30"})", 36500},
                    RetentionCase{"Negative", R"({"cleanupPeriodDays":-1})", 36500},
                    RetentionCase{"Null", R"({"cleanupPeriodDays":null})", 36500},
                    RetentionCase{"Boolean", R"({"cleanupPeriodDays":true})", 36500},
                    RetentionCase{"Missing", R"({"model":"x"})", 36500},
                    RetentionCase{"RepeatedLastWins",
                                  R"({"cleanupPeriodDays":5,"cleanupPeriodDays":9})", 9},
                    RetentionCase{"NotAnObject", "[30]", 36500},
                    RetentionCase{"NotJson", "cleanupPeriodDays=30", 36500},
                    RetentionCase{"Empty", "", 36500},
                    RetentionCase{"TooDeep", std::string(200, '[') + std::string(200, ']'), 36500}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RetentionFile, MissingFileGivesDefaultUnreadableFileIsAnError) {
    ScratchHome home;
    // With no settings.json at all the default is answered.
    EXPECT_EQ(call("get_retention_setting").value(), "36500");

    // Unlike parse failures, which fall back to 36500, a file that cannot be read as UTF-8 text is
    // an error.
    home.write("settings.json", "{\"model\":\"\xff\"}");
    auto r = call("get_retention_setting");
    ASSERT_FALSE(r);
    EXPECT_EQ(
        r.error(),
        "get_retention_setting: failed to read settings.json: stream did not contain valid UTF-8");

    // The file is removed first so a directory can take its name; reading a directory is also an
    // error, not a default.
    fs::remove(home.dir() / "settings.json");
    fs::create_directories(home.dir() / "settings.json");
    r = call("get_retention_setting");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(),
              "get_retention_setting: failed to read settings.json: Is a directory (os error 21)");
}

TEST(RetentionFile, NoDataDirectory) {
    // With no data directory the reader and both writers fail, each error prefixed by its command
    // name, while get_features answers defaults in the same situation.
    EnvGuard bramm("BRAMM_HOME", std::nullopt);
    EnvGuard home("HOME", "");
    auto r = call("get_retention_setting");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "get_retention_setting: cannot determine home directory (set BRAMM_HOME)");
    r = call("set_retention_setting", R"({"days":3})");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "set_retention_setting: cannot determine home directory (set BRAMM_HOME)");
    r = call("set_retention_configured", R"({"value":true})");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(),
              "set_retention_configured: cannot determine home directory (set BRAMM_HOME)");
}

TEST(SetRetention, ZeroDaysIsRefusedBeforeAnythingElse) {
    ScratchHome home;
    // Zero is refused before anything touches the disk: the data directory stays empty.
    auto r = call("set_retention_setting", R"({"days":0})");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "retention must be >= 1 day");
    EXPECT_TRUE(fs::is_empty(home.dir()));

    // The same message comes back with no data directory, so the day count is checked before the
    // home directory is looked for; this message carries no command prefix.
    EnvGuard bramm("BRAMM_HOME", std::nullopt);
    EnvGuard no_home("HOME", "");
    r = call("set_retention_setting", R"({"days":0})");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "retention must be >= 1 day");
}

TEST(SetRetention, NewFileHoldsOnlyTheDaysAndNoBackup) {
    ScratchHome home;
    auto r = call_json("set_retention_setting", R"({"days":30})");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, "Retention set to 30 day(s)");
    // A new file holds only the key, indented two spaces, with no trailing newline.
    EXPECT_EQ(home.read("settings.json"), "{\n  \"cleanupPeriodDays\": 30\n}");
    // Nothing existed before, so no backup is made, and the temporary file is gone once the new
    // file is in place.
    EXPECT_FALSE(fs::exists(home.dir() / "settings.json.bak"));
    EXPECT_FALSE(fs::exists(home.dir() / "settings.json.tmp"));
    EXPECT_EQ(call("get_retention_setting").value(), "30");
}

TEST(SetRetention, RewriteBacksUpTheOldTextAndSortsKeys) {
    ScratchHome home;
    // Old text with CRLF, uneven spacing and unsorted nested keys, so the backup can be seen
    // keeping exact bytes while the rewrite normalizes them.
    const std::string old_text = "{\"model\": \"opus\",\r\n \"cleanupPeriodDays\": 99, \"env\": "
                                 "{\"B\": \"2\", \"A\": \"1\"}}";
    home.write("settings.json", old_text);
    auto r = call_json("set_retention_setting", R"({"days":7})");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, "Retention set to 7 day(s)");
    EXPECT_EQ(home.read("settings.json.bak"), old_text);
    // Keys are sorted at every level, so env's A precedes B and cleanupPeriodDays, changed from 99
    // to 7, comes first.
    EXPECT_EQ(home.read("settings.json"), "{\n"
                                          "  \"cleanupPeriodDays\": 7,\n"
                                          "  \"env\": {\n"
                                          "    \"A\": \"1\",\n"
                                          "    \"B\": \"2\"\n"
                                          "  },\n"
                                          "  \"model\": \"opus\"\n"
                                          "}");
    EXPECT_FALSE(fs::exists(home.dir() / "settings.json.tmp"));

    // The next replacement backs up the text this one wrote.
    const std::string first = home.read("settings.json");
    ASSERT_TRUE(call("set_retention_setting", R"({"days":8})"));
    EXPECT_EQ(home.read("settings.json.bak"), first);
}

TEST(SetRetention, KeepsEveryOtherKeyThroughARewrite) {
    ScratchHome home;
    // Values of many kinds, including escapes, a NUL escape, a surrogate pair, raw UTF-8, the
    // 64-bit integer extremes, a fraction and a large exponent, all of which the rewrite must
    // carry through.
    const std::string old_text = R"json({
  "cleanupPeriodDays": 3,
  "permissions": {"allow": ["Bash(ls:*)", "Read"], "deny": [], "nested": {"deeper": {"x": null}}},
  "unicode": "caf\u00e9 \u2713 \ud83d\ude00 \u0000 tab\t quote\" back\\",
  "raw": "日本語",
  "big": 18446744073709551615,
  "small": -9223372036854775808,
  "float": 0.1,
  "huge": 1e300,
  "flags": [true, false, null, {}, []]
})json";
    home.write("settings.json", old_text);
    ASSERT_TRUE(call("set_retention_setting", R"({"days":14})"));

    // Compared as parsed values, not text, because the rewrite sorts keys and re-indents.
    auto before = json::parse(old_text);
    auto after = json::parse(home.read("settings.json"));
    ASSERT_TRUE(before && after);
    EXPECT_EQ((*after)["cleanupPeriodDays"], 14);
    (*before)["cleanupPeriodDays"] = 14;
    EXPECT_EQ(*after, *before) << home.read("settings.json");
    // The extremes must come back as exact integers, unsigned and signed.
    EXPECT_EQ((*after)["big"].get<std::uint64_t>(), 18446744073709551615ull);
    EXPECT_EQ((*after)["small"].get<std::int64_t>(), INT64_MIN);
}

struct RefusedCase {
    const char* name;
    std::string file;
    std::string error; // after "set_retention_setting: "; {path} stands for the file's path
};

class SetRetentionRefused : public testing::TestWithParam<RefusedCase> {};

TEST_P(SetRetentionRefused, LeavesEverythingUntouched) {
    ScratchHome home;
    home.write("settings.json", GetParam().file);
    auto r = call("set_retention_setting", R"({"days":5})");
    ASSERT_FALSE(r) << *r;
    std::string expected = "set_retention_setting: " + GetParam().error;
    // Swaps the six-character {path} marker for the settings file's full path.
    if (auto at = expected.find("{path}"); at != std::string::npos)
        expected.replace(at, 6, (home.dir() / "settings.json").string());
    EXPECT_EQ(r.error(), expected);
    // Refusals come before any write: the bytes are unchanged and neither a backup nor a temporary
    // file exists.
    EXPECT_EQ(home.read("settings.json"), GetParam().file);
    EXPECT_FALSE(fs::exists(home.dir() / "settings.json.bak"));
    EXPECT_FALSE(fs::exists(home.dir() / "settings.json.tmp"));
}

// A valid but non-object root is named together with the file's path; parse errors give the
// parser's position instead, and invalid UTF-8 fails while reading.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetRetentionRefused,
    testing::Values(
        RefusedCase{"ArrayRoot", "[1,2]", "settings.json root is not a JSON object ({path})"},
        RefusedCase{"StringRoot", "\"x\"", "settings.json root is not a JSON object ({path})"},
        RefusedCase{"NotJson", "{\"a\":",
                    "failed to parse settings.json: EOF while parsing a value at line 1 column 5"},
        RefusedCase{"TrailingText", "{} {}",
                    "failed to parse settings.json: trailing characters at line 1 column 4"},
        RefusedCase{"InvalidUtf8", "{\"a\":\"\xfe\"}",
                    "failed to read settings.json: stream did not contain valid UTF-8"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SetRetention, FailedBackupLeavesTheTargetUntouched) {
    ScratchHome home;
    home.write("settings.json", R"({"cleanupPeriodDays":1})");
    // A directory where the backup should go makes the backup fail, and the writer stops before
    // touching the target.
    fs::create_directories(home.dir() / "settings.json.bak");
    auto r = call("set_retention_setting", R"({"days":5})");
    ASSERT_FALSE(r);
    EXPECT_EQ(
        r.error(),
        "set_retention_setting: failed to back up settings.json: Is a directory (os error 21)");
    EXPECT_EQ(home.read("settings.json"), R"({"cleanupPeriodDays":1})");
    EXPECT_FALSE(fs::exists(home.dir() / "settings.json.tmp"));
    // Neither staging name is left behind, for the settings or for the backup.
    EXPECT_FALSE(fs::exists(home.dir() / "settings.json.bak.tmp"));
}

TEST(SetRetention, FailedTemporaryWriteLeavesTheTargetUntouched) {
    ScratchHome home;
    const std::string old_text = R"({"cleanupPeriodDays":1})";
    home.write("settings.json", old_text);
    // Files may grow only as large as the old text: the backup fits, the longer new text does not.
    struct rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    struct rlimit small = before;
    // Here that is 23 bytes, the length of {"cleanupPeriodDays":1}.
    small.rlim_cur = old_text.size();
    // Going past the limit raises SIGXFSZ, which by default ends the process; ignoring it turns
    // the overrun into a write error, EFBIG.
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    auto r = call("set_retention_setting", R"({"days":5})");
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(),
              "set_retention_setting: failed to write temp settings: File too large (os error 27)");
    EXPECT_EQ(home.read("settings.json"), old_text);
    // The backup is written before the temporary file, and it succeeded.
    EXPECT_EQ(home.read("settings.json.bak"), old_text);
    // No file with .tmp anywhere in its name remains, whatever staging name the writer chose.
    for (const auto& e : fs::directory_iterator(home.dir()))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

TEST(SetRetention, MissingDataDirectoryFailsAtTheTemporaryFile) {
    ScratchHome home;
    // BRAMM_HOME names a directory that does not exist.
    EnvGuard bramm("BRAMM_HOME", (home.dir() / "not-there").string());
    auto r = call("set_retention_setting", R"({"days":5})");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "set_retention_setting: failed to write temp settings: No such file or "
                         "directory (os error 2)");
    // The writer does not create the missing directory; it is still absent after the failure.
    EXPECT_FALSE(fs::exists(home.dir() / "not-there"));
}

TEST(SetRetentionConfigured, NewFileAndRoundTripThroughGetFeatures) {
    ScratchHome home;
    auto r = call("set_retention_configured", R"({"value":true})");
    ASSERT_TRUE(r) << r.error();
    // This command answers the JSON null rather than a message.
    EXPECT_EQ(*r, "null");
    EXPECT_EQ(home.read("tavrickbramm-features.json"), "{\n  \"retentionConfigured\": true\n}");
    // No earlier file, so no backup.
    EXPECT_FALSE(fs::exists(home.dir() / "tavrickbramm-features.json.bak"));
    EXPECT_EQ(
        call("get_features").value(),
        R"({"veracrypt":false,"personal_presets":false,"retentionConfigured":true,"version":1})");
}

TEST(SetRetentionConfigured, ChangesAFileGetFeaturesRejects) {
    ScratchHome home;
    home.write("tavrickbramm-features.json", R"({"retentionConfigured":"yes"})");
    // A value get_features rejects does not stop the writer, which overwrites the key and keeps
    // the old text as the backup.
    ASSERT_FALSE(call("get_features"));
    ASSERT_TRUE(call("set_retention_configured", R"({"value":true})"));
    EXPECT_EQ(home.read("tavrickbramm-features.json"), "{\n  \"retentionConfigured\": true\n}");
    EXPECT_EQ(home.read("tavrickbramm-features.json.bak"), R"({"retentionConfigured":"yes"})");
}

TEST(SetRetentionConfigured, AddsTheKeyAndKeepsUnknownOnes) {
    ScratchHome home;
    home.write("tavrickbramm-features.json",
               R"({"version":2,"veracrypt":true,"future":{"z":1,"a":[]}})");
    ASSERT_TRUE(call("set_retention_configured", R"({"value":false})"));
    // Unknown keys, and the first flag's true value that get_features would report as false, are
    // kept in the file as written, with all keys sorted.
    EXPECT_EQ(home.read("tavrickbramm-features.json"), "{\n"
                                                       "  \"future\": {\n"
                                                       "    \"a\": [],\n"
                                                       "    \"z\": 1\n"
                                                       "  },\n"
                                                       "  \"retentionConfigured\": false,\n"
                                                       "  \"veracrypt\": true,\n"
                                                       "  \"version\": 2\n"
                                                       "}");
}

TEST(SetRetentionConfigured, RefusesWhatIsNotAnObject) {
    ScratchHome home;
    // The array form get_features accepts is refused here, since the writer needs an object to set
    // a key in.
    home.write("tavrickbramm-features.json", "[true,true]");
    auto r = call("set_retention_configured", R"({"value":true})");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(),
              "set_retention_configured: tavrickbramm-features.json root is not a JSON object (" +
                  (home.dir() / "tavrickbramm-features.json").string() + ")");
    EXPECT_EQ(home.read("tavrickbramm-features.json"), "[true,true]");

    home.write("tavrickbramm-features.json", "{");
    r = call("set_retention_configured", R"({"value":true})");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "set_retention_configured: failed to parse features file: EOF while "
                         "parsing an object at line 1 column 1");

    // A lone byte that is not valid UTF-8 fails at reading.
    home.write("tavrickbramm-features.json", "\x80");
    r = call("set_retention_configured", R"({"value":true})");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "set_retention_configured: failed to read features file: stream did not "
                         "contain valid UTF-8");
    // None of the three refusals left a backup.
    EXPECT_FALSE(fs::exists(home.dir() / "tavrickbramm-features.json.bak"));
}

} // namespace

namespace {

// Dotfiles kept as links: the writers replace the file the link points at and keep the link;
// the backup stays beside the link in the data directory, and no staging file is left in either
// folder. A link to a file not yet created gets that file.
struct LinkedCase {
    const char* name;
    // Command name passed to call.
    const char* command;
    // Its JSON argument.
    const char* args;
    const char* file;
    const char* key;
    const char* value; // compact JSON of the key after the write
    // Chooses between the rewrite and the dangling-link case, and with it whether a .bak is
    // expected.
    bool target_exists;
};

class LinkedFile : public testing::TestWithParam<LinkedCase> {};

TEST_P(LinkedFile, StaysALinkAndItsTargetIsReplaced) {
    const auto& c = GetParam();
    ScratchHome home;
    const std::string old_text = R"({"model":"opus"})";
    const fs::path target = home.dir() / "dotfiles" / c.file;
    fs::create_directories(target.parent_path());
    if (c.target_exists) home.write(std::string("dotfiles/") + c.file, old_text);
    // The link's target is relative, so it resolves against the data directory the link sits in.
    fs::create_symlink(fs::path("dotfiles") / c.file, home.dir() / c.file);

    auto r = call(c.command, c.args);
    ASSERT_TRUE(r) << r.error();
    // The link itself must survive instead of being replaced by a regular file.
    EXPECT_TRUE(fs::is_symlink(home.dir() / c.file));
    auto written = json::parse(slurp(target));
    ASSERT_TRUE(written) << slurp(target);
    EXPECT_EQ(json::write_compact((*written)[c.key]), c.value);
    if (c.target_exists) {
        EXPECT_EQ((*written)["model"], "opus");
        EXPECT_EQ(home.read(std::string(c.file) + ".bak"), old_text);
    } else {
        EXPECT_FALSE(fs::exists(home.dir() / (std::string(c.file) + ".bak")));
    }
    for (const fs::path& dir : {home.dir(), target.parent_path()})
        for (const auto& e : fs::directory_iterator(dir))
            EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LinkedFile,
    testing::Values(
        LinkedCase{"Settings", "set_retention_setting", R"({"days":12})", "settings.json",
                   "cleanupPeriodDays", "12", true},
        LinkedCase{"SettingsNotYetCreated", "set_retention_setting", R"({"days":12})",
                   "settings.json", "cleanupPeriodDays", "12", false},
        LinkedCase{"Features", "set_retention_configured", R"({"value":true})",
                   "tavrickbramm-features.json", "retentionConfigured", "true", true},
        LinkedCase{"FeaturesNotYetCreated", "set_retention_configured", R"({"value":true})",
                   "tavrickbramm-features.json", "retentionConfigured", "true", false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
