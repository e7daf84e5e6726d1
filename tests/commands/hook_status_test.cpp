/*
 * Runs get_hook_status, and force_hook_check where noted, against a scratch data directory and
 * checks its JSON answer. Hooks come from settings.local.json and are grouped by event. Each
 * event's last run is read from a stamp file under session-env/hook-last-run. The active project
 * comes from the CLAUDE_PROJECT environment variable or the session-env/active-project file.
 */
#include <gtest/gtest.h>

#include "support/scratch.hpp"

using namespace bramm;
using namespace bramm::test;

namespace {

TEST(HookStatus, NoSettingsGivesEmptyList) {
    ScratchHome home;
    for (const char* name : {"get_hook_status", "force_hook_check"}) {
        auto r = call(name);
        ASSERT_TRUE(r) << r.error();
        EXPECT_EQ(*r, R"({"hooks":[],"activeProject":null})");
    }
}

// Events are listed in name order (PostToolUse before Stop), entries within an event in file
// order. One event's stamp applies to all its entries, and a missing matcher is named "unknown".
TEST(HookStatus, EventsSortedEntriesInOrderAndStampsPerEvent) {
    ScratchHome home;
    home.write("settings.local.json",
               R"({"hooks":{"Stop":[{"hooks":[]}],"PostToolUse":[{"matcher":"Edit|Write"},{"matcher":".*"}]}})");
    home.write("session-env/hook-last-run/PostToolUse", "1700000000\n");
    auto r = call("get_hook_status");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, R"({"hooks":[)"
                  R"({"name":"Edit|Write","event":"PostToolUse","enabled":true,"lastRun":"2023-11-14T22:13:20Z"},)"
                  R"({"name":".*","event":"PostToolUse","enabled":true,"lastRun":"2023-11-14T22:13:20Z"},)"
                  R"({"name":"unknown","event":"Stop","enabled":true,"lastRun":null}],"activeProject":null})");
}

// Only the array under "A" yields entries: a non-string matcher, a non-object entry and null are
// each named "unknown", and an empty matcher stays "". PreToolUse, which is not an array, and "b"
// add nothing.
TEST(HookStatus, NamesAndKindsThatAddNothing) {
    ScratchHome home;
    home.write("settings.local.json", R"({"hooks":{"A":[{"matcher":5},"x",{"matcher":""},null],)"
                                      R"("PreToolUse":{"matcher":"x"},"b":3}})");
    auto r = call_json("get_hook_status");
    ASSERT_TRUE(r) << r.error();
    std::vector<std::string> names;
    for (const auto& h : (*r)["hooks"]) names.push_back(h["name"]);
    EXPECT_EQ(names, (std::vector<std::string>{"unknown", "unknown", "", "unknown"}));
}

struct StampCase {
    const char* name;
    std::string stamp;
    std::optional<std::string> last_run;
};

class LastRunStamps : public testing::TestWithParam<StampCase> {};

// A stamp is accepted after trimming blanks, with an optional leading plus, as decimal digits only
// and within u64 range. Anything else gives a null lastRun rather than an error.
TEST_P(LastRunStamps, ReadAsEpochSeconds) {
    ScratchHome home;
    home.write("settings.local.json", R"({"hooks":{"Stop":[{}]}})");
    home.write("session-env/hook-last-run/Stop", GetParam().stamp);
    auto r = call_json("get_hook_status");
    ASSERT_TRUE(r) << r.error();
    auto last = (*r)["hooks"][0]["lastRun"];
    if (GetParam().last_run)
        EXPECT_EQ(last, *GetParam().last_run);
    else
        EXPECT_TRUE(last.is_null()) << last;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LastRunStamps,
    testing::Values(StampCase{"WithNewline", "1700000000\n", "2023-11-14T22:13:20Z"},
                    StampCase{"Plus", "+1700000000", "2023-11-14T22:13:20Z"},
                    StampCase{"Blanks", "  1700000000 \r\n", "2023-11-14T22:13:20Z"},
                    StampCase{"Zero", "0", "1970-01-01T00:00:00Z"},
                    StampCase{"Max", "18446744073709551615", "584554051223-11-09T07:00:15Z"},
                    StampCase{"Negative", "-5", std::nullopt}, StampCase{"Exponent", "17e8", std::nullopt},
                    StampCase{"Fraction", "1.5", std::nullopt}, StampCase{"LonePlus", "+", std::nullopt},
                    StampCase{"Overflow", "18446744073709551616", std::nullopt},
                    StampCase{"Empty", "", std::nullopt}, StampCase{"NotUtf8", "17\xff", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The file's text is trimmed. "__decline__" matches only in that exact case, and like a blank file
// it gives null.
TEST(HookStatus, ActiveProjectFromEnvironmentOrFile) {
    ScratchHome home;
    home.write("session-env/active-project", " demo \r\n");
    EXPECT_EQ((*call_json("get_hook_status"))["activeProject"], "demo");
    for (const char* declined : {"__decline__", " __decline__ \n", "", "  "}) {
        home.write("session-env/active-project", declined);
        EXPECT_TRUE((*call_json("get_hook_status"))["activeProject"].is_null()) << declined;
    }
    home.write("session-env/active-project", "__Decline__");
    EXPECT_EQ((*call_json("get_hook_status"))["activeProject"], "__Decline__");
    // A set CLAUDE_PROJECT overrides the file even when empty, and its value is not treated as
    // declined.
    EnvGuard env("CLAUDE_PROJECT", "");
    EXPECT_EQ((*call_json("get_hook_status"))["activeProject"], "");
}

struct SettingsCase {
    const char* name;
    std::string text;
    std::string answer; // a value ("[...]") or the error's beginning
    bool ok;
};

class SettingsFile : public testing::TestWithParam<SettingsCase> {};

TEST_P(SettingsFile, ReadsOrReportsTheFault) {
    ScratchHome home;
    home.write("settings.local.json", GetParam().text);
    auto r = call("get_hook_status");
    expect_answer(r, GetParam().ok, GetParam().answer);
}

// A top level or "hooks" value that is not an object yields an empty list. Parse and read failures
// become errors prefixed with the command name and the failing step.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsFile,
    testing::Values(SettingsCase{"Array", "[]", R"({"hooks":[],"activeProject":null})", true},
                    SettingsCase{"Null", "null", R"({"hooks":[],"activeProject":null})", true},
                    SettingsCase{"HooksNotObject", R"({"hooks":[1]})", R"({"hooks":[],"activeProject":null})", true},
                    SettingsCase{"Empty", "", "get_hook_status: failed to parse settings: EOF while parsing a value "
                                              "at line 1 column 0", false},
                    SettingsCase{"Trailing", "{}x", "get_hook_status: failed to parse settings: trailing characters "
                                                    "at line 1 column 3", false},
                    SettingsCase{"NotUtf8", "{\"a\":\"\xff\"}",
                                 "get_hook_status: failed to read settings: stream did not contain valid UTF-8", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HookStatus, SettingsThatIsADirectoryIsAReadError) {
    ScratchHome home;
    fs::create_directories(home.dir() / "settings.local.json");
    auto r = call("get_hook_status");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "get_hook_status: failed to read settings: Is a directory (os error 21)");
}

// A failure to find the data directory is also reported with the command's name as prefix.
TEST(HookStatus, NoDataDirectory) {
    EnvGuard b("BRAMM_HOME", std::nullopt);
    EnvGuard h("HOME", "");
    auto r = call("get_hook_status");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "get_hook_status: cannot determine home directory (set BRAMM_HOME)");
}

} // namespace
