/*
 * Checks how get_session_trend turns session-env/trend.json into a compact array of objects, each
 * with timestamp followed by count. A parameterized table writes file contents through a fresh
 * ScratchHome and gives either the exact answer or the exact error text, whose line and column
 * mark where parsing stopped. The standalone tests cover a missing file or folder, a directory in
 * the file's place, and a missing home directory. A last test reads the output of the hook script
 * run twice.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/scratch.hpp"

using namespace bramm;
using namespace bramm::test;

namespace {

// Prefix of every parse failure. Problems found before parsing, such as invalid UTF-8 or a
// directory, use "failed to read" instead.
const std::string parse_error = "get_session_trend: failed to parse trend.json: ";

struct TrendCase {
    const char* name;
    std::string file;
    // The compact answer, or the error text when `ok` is false.
    std::string expected;
    // Defaults to true, so success cases can leave it out.
    bool ok = true;
};

class SessionTrend : public testing::TestWithParam<TrendCase> {};

// The file is written as given, so the leading space and newline of EmptyArray and the empty text
// of Empty reach the parser unchanged.
TEST_P(SessionTrend, ReadsTheFileStrictly) {
    ScratchHome home;
    home.write("session-env/trend.json", GetParam().file);
    auto r = call("get_session_trend");
    expect_answer(r, GetParam().ok, GetParam().expected);
}

// Objects may list keys in any order, extra keys are dropped, and a two-element array stands for
// timestamp and count. count must be a whole number from 0 to 4294967295, so 4294967296, -1, a
// string, null, 2.5 and even 1e2 (reported as 100.0) are rejected. Missing or duplicate fields
// fail, as do a top-level object, trailing text and truncated input. In TrailingText the column,
// 4, is that of the x after "[] ".
INSTANTIATE_TEST_SUITE_P(
    Cases, SessionTrend,
    testing::Values(
        TrendCase{"EmptyArray", " [ ]\n", "[]"},
        TrendCase{
            "Objects",
            R"([{"timestamp":"2026-01-01T10:00:00Z","count":3},
                      {"count":5,"timestamp":"2026-01-01T10:01:00Z"}])",
            R"([{"timestamp":"2026-01-01T10:00:00Z","count":3},{"timestamp":"2026-01-01T10:01:00Z","count":5}])"},
        TrendCase{"ExtraKeysDropped",
                  R"([{"timestamp":"t","count":1,"project":"p","nested":{"a":[1,2]}}])",
                  R"([{"timestamp":"t","count":1}])"},
        TrendCase{"PairForm", R"([["t1",4],{"timestamp":"t2","count":0}])",
                  R"([{"timestamp":"t1","count":4},{"timestamp":"t2","count":0}])"},
        TrendCase{"LargestCount", R"([{"timestamp":"t","count":4294967295}])",
                  R"([{"timestamp":"t","count":4294967295}])"},
        TrendCase{"UnicodeTimestamp", "[{\"timestamp\":\"caf\\u00e9 \xE2\x9C\x93\",\"count\":1}]",
                  "[{\"timestamp\":\"caf\xC3\xA9 \xE2\x9C\x93\",\"count\":1}]"},
        TrendCase{"Object", R"({"timestamp":"t","count":1})",
                  parse_error + "invalid type: map, expected a sequence at line 1 column 27",
                  false},
        TrendCase{"Empty", "", parse_error + "EOF while parsing a value at line 1 column 0", false},
        TrendCase{"TrailingText", "[] x", parse_error + "trailing characters at line 1 column 4",
                  false},
        TrendCase{"HalfWritten", R"([{"timestamp":"t","count":1},{"times)",
                  parse_error + "EOF while parsing a string at line 1 column 36", false},
        TrendCase{"MissingCount", R"([{"timestamp":"t"}])",
                  parse_error + "missing field `count` at line 1 column 18", false},
        TrendCase{"MissingTimestamp", R"([{"count":1}])",
                  parse_error + "missing field `timestamp` at line 1 column 12", false},
        TrendCase{"CountAsString", R"([{"timestamp":"t","count":"3"}])",
                  parse_error + "invalid type: string \"3\", expected u32 at line 1 column 29",
                  false},
        TrendCase{"CountNegative", R"([{"timestamp":"t","count":-1}])",
                  parse_error + "invalid value: integer `-1`, expected u32 at line 1 column 29",
                  false},
        TrendCase{"CountFraction", R"([{"timestamp":"t","count":2.5}])",
                  parse_error +
                      "invalid type: floating point `2.5`, expected u32 at line 1 column 30",
                  false},
        TrendCase{"CountExponent", R"([{"timestamp":"t","count":1e2}])",
                  parse_error +
                      "invalid type: floating point `100.0`, expected u32 at line 1 column 30",
                  false},
        TrendCase{"CountTooLarge", R"([{"timestamp":"t","count":4294967296}])",
                  parse_error +
                      "invalid value: integer `4294967296`, expected u32 at line 1 column 37",
                  false},
        TrendCase{"TimestampNumber", R"([{"timestamp":5,"count":1}])",
                  parse_error + "invalid type: integer `5`, expected a string at line 1 column 16",
                  false},
        TrendCase{"DuplicateCount", R"([{"timestamp":"t","count":1,"count":2}])",
                  parse_error + "duplicate field `count` at line 1 column 38", false},
        TrendCase{
            "PairTooShort", R"([["t"]])",
            parse_error +
                "invalid length 1, expected struct TrendPoint with 2 elements at line 1 column 6",
            false},
        TrendCase{
            "PairTooLong", R"([["t",1,2]])",
            parse_error +
                "invalid length 3, expected struct TrendPoint with 2 elements at line 1 column 10",
            false},
        TrendCase{"ElementNumber", "[1]",
                  parse_error +
                      "invalid type: integer `1`, expected struct TrendPoint at line 1 column 3",
                  false},
        TrendCase{"OnlyLastElementBad",
                  "[{\"timestamp\":\"a\",\"count\":1},\n {\"timestamp\":\"b\",\"count\":null}]",
                  parse_error + "invalid type: null, expected u32 at line 2 column 30", false},
        TrendCase{
            "InvalidUtf8", "[{\"timestamp\":\"\xff\",\"count\":1}]",
            "get_session_trend: failed to read trend.json: stream did not contain valid UTF-8",
            false}),
    [](const auto& info) { return std::string(info.param.name); });

// Neither a missing session-env folder nor a missing trend.json inside an existing folder is an
// error. Both answer an empty array.
TEST(SessionTrendFile, MissingFileOrFolderIsAnEmptyHistory) {
    ScratchHome home;
    auto r = call("get_session_trend");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, "[]");
    fs::create_directories(home.dir() / "session-env");
    r = call("get_session_trend");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, "[]");
}

// A directory named trend.json fails at reading, with the system's is-a-directory text and number.
TEST(SessionTrendFile, DirectoryInItsPlaceIsAReadError) {
    ScratchHome home;
    fs::create_directories(home.dir() / "session-env/trend.json");
    auto r = call("get_session_trend");
    ASSERT_FALSE(r) << *r;
    EXPECT_EQ(r.error(),
              "get_session_trend: failed to read trend.json: Is a directory (os error 21)");
}

// With BRAMM_HOME unset and HOME empty there is nowhere to look for the file, and the error names
// the variable that would supply one. No ScratchHome is used here.
TEST(SessionTrendFile, NoDataDirectory) {
    EnvGuard bramm("BRAMM_HOME", std::nullopt);
    EnvGuard home("HOME", "");
    auto r = call("get_session_trend");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "get_session_trend: cannot determine home directory (set BRAMM_HOME)");
}

// std::system returns 0 only when the shell exits with status 0. Two runs must leave two entries,
// with the second carrying the six turns. Its timestamp is only checked to be a string, because
// the test does not fix its value.
TEST(SessionTrendFile, ReadsWhatTheHookScriptsWrite) {
    ScratchHome home;
    const std::string script = std::string(BRAMM_SOURCE_DIR) + "/tools/hook-standin.sh";
    const std::string command =
        "bash '" + script + "' --dir '" + home.dir().string() + "' --turns 6";
    ASSERT_EQ(std::system(command.c_str()), 0);
    ASSERT_EQ(std::system(command.c_str()), 0);
    auto r = call_json("get_session_trend");
    ASSERT_TRUE(r) << r.error();
    ASSERT_EQ(r->size(), 2u) << r->dump();
    EXPECT_EQ((*r)[1]["count"], 6);
    EXPECT_TRUE((*r)[1]["timestamp"].is_string());
}

} // namespace
