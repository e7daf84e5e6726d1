/*
 * Tests the get_activity_log command and the activity_log::last_lines reader. A table of small
 * files covers the rule every case shares: the last twenty valid UTF-8 lines are taken, and lines
 * among them that are not single JSON values are then dropped. Other tests cover the file itself
 * (missing, a directory, a FIFO, huge lines, no home). Randomized tests compare against a simple
 * whole-file reading built from whole_file_lines, last_of and whole_file_answer.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "commands/activity_log_reader.hpp"
#include "commands/helpers.hpp"
#include "commands/json.hpp"
#include "support/scratch.hpp"

using namespace bramm;
using namespace bramm::test;

namespace {

const char* const log_path = "session-env/activity.log";

// Lines `{"n":first}` to `{"n":last}`, each ending in "\n".
std::string numbered(int first, int last) {
    std::string out;
    for (int i = first; i <= last; ++i)
        out += "{\"n\":" + std::to_string(i) + "}\n";
    return out;
}

// The compact answer holding `{"n":i}` for every i of the ranges.
std::string answer(std::initializer_list<std::pair<int, int>> ranges) {
    std::string out = "[";
    for (auto [first, last] : ranges) {
        for (int i = first; i <= last; ++i) {
            // A size above 1 means an item already follows the "[", so a comma is needed.
            if (out.size() > 1)
                out += ",";
            out += "{\"n\":" + std::to_string(i) + "}";
        }
    }
    return out + "]";
}

struct LogCase {
    const char* name;
    std::function<std::string()> file;
    std::string expected;
};

class ActivityLog : public testing::TestWithParam<LogCase> {};

// Compares the whole answer string byte for byte with the case's expectation.
TEST_P(ActivityLog, AnswersTheLastTwentyCountedLines) {
    ScratchHome home;
    home.write(log_path, GetParam().file());
    auto r = call("get_activity_log");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ActivityLog,
    testing::Values(
        LogCase{"EmptyFile", [] { return std::string(); }, "[]"},
        LogCase{"EmptyLinesOnly", [] { return std::string("\n\n\r\n\n"); }, "[]"},
        LogCase{"FewerThanTwenty", [] { return numbered(1, 3); }, answer({{1, 3}})},
        LogCase{"TwentyFive", [] { return numbered(1, 25); }, answer({{6, 25}})},
        LogCase{"KeptLineNotJsonStillCounts",
                [] { return numbered(1, 23) + "not json\n" + numbered(25, 25); },
                answer({{6, 23}, {25, 25}})},
        LogCase{"InvalidUtf8DoesNotCount",
                [] { return numbered(1, 23) + "{\"n\":\"\xff\"}\n" + numbered(25, 25); },
                answer({{5, 23}, {25, 25}})},
        LogCase{"TruncatedMultibyteDoesNotCount",
                [] { return numbered(1, 20) + "{\"n\":\"\xe2\x82\"}\n" + numbered(21, 21); },
                answer({{2, 21}})},
        LogCase{"EmptyLinesCount", [] { return numbered(1, 25) + std::string(19, '\n'); },
                answer({{25, 25}})},
        LogCase{"CrLfLines", [] { return std::string("{\"n\":1}\r\n{\"n\":2}\r\n"); },
                answer({{1, 2}})},
        LogCase{"NoFinalNewline", [] { return std::string("{\"n\":1}\n{\"n\":2}"); },
                answer({{1, 2}})},
        LogCase{"HalfWrittenLastLineCountsAndIsDropped",
                [] { return numbered(1, 20) + "{\"n\":21,\"tit"; }, answer({{2, 20}})},
        LogCase{"NulBytes",
                [] {
                    // The NUL bytes make lines that are valid UTF-8 but not JSON, so they are
                    // counted and then dropped.
                    static const char bytes[] = "{\"n\":1}\n{\"n\":\0}\n\0\n{\"n\":2}\n";
                    // Building from pointer and length keeps the embedded NULs, which a plain
                    // C-string constructor would stop at; the -1 drops only the literal's
                    // terminator.
                    return std::string(bytes, sizeof bytes - 1);
                },
                answer({{1, 2}})},
        LogCase{"AnyJsonKindPassedThrough",
                [] {
                    // Surrounding spaces are accepted, "{}{}" is dropped as two values, and -0.5e3
                    // comes back written as -500.0.
                    return std::string(
                        "  {\"n\":1}  \n{}{}\n42\n\"text\"\n[1,[2]]\nnull\ntrue\n-0.5e3\n");
                },
                R"([{"n":1},42,"text",[1,[2]],null,true,-500.0])"},
        LogCase{
            "ObjectsKeepAllTheirKeys",
            [] {
                // The expected answer lists the keys in sorted order, not the order they were
                // written in.
                return std::string(
                    R"({"type":"hook","title":"T","detail":"D","timestamp":"12:00:00","id":"7","extra":{"z":[1,2]}})"
                    "\n");
            },
            R"([{"detail":"D","extra":{"z":[1,2]},"id":"7","timestamp":"12:00:00","title":"T","type":"hook"}])"},
        LogCase{"UnicodeKept", [] { return std::string("{\"t\":\"caf\xc3\xa9 \\u2713\"}\n"); },
                "[{\"t\":\"caf\xc3\xa9 \xe2\x9c\x93\"}]"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ActivityLogFile, MissingFileOrFolderGivesEmptyList) {
    ScratchHome home;
    // Both a missing folder and a missing file in an existing folder give an empty list, not an
    // error.
    EXPECT_EQ(call("get_activity_log").value(), "[]");
    fs::create_directories(home.dir() / "session-env");
    EXPECT_EQ(call("get_activity_log").value(), "[]");
}

TEST(ActivityLogFile, DirectoryInItsPlaceCannotBeOpened) {
    ScratchHome home;
    // Unlike a missing file, a folder at the log's path is an error carrying the OS message.
    fs::create_directories(home.dir() / log_path);
    auto r = call("get_activity_log");
    ASSERT_FALSE(r) << *r;
    EXPECT_EQ(r.error(),
              "get_activity_log: failed to open activity.log: Is a directory (os error 21)");
}

TEST(ActivityLogFile, PipeInItsPlaceDoesNotBlock) {
    ScratchHome home;
    fs::create_directories(home.dir() / "session-env");
    // Opening a FIFO for reading normally waits for a writer; none ever comes here, and the
    // command must still answer "[]".
    ASSERT_EQ(::mkfifo((home.dir() / log_path).c_str(), 0600), 0);
    EXPECT_EQ(call("get_activity_log").value(), "[]");
}

TEST(ActivityLogFile, WideEntryKeepsKeyOrderAndTheLastOfARepeatedMember) {
    ScratchHome home;
    // 20,000 members written in a shuffled order, nested one level too; every seventh name
    // comes back later with another value, which is the one the answer must hold.
    std::vector<int> order(20000);
    for (int i = 0; i < 20000; ++i) order[static_cast<std::size_t>(i)] = i;
    // The fixed seed makes the shuffled order the same on every run.
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    std::map<std::string, int> expected;
    std::string members;
    auto add = [&](int name, int value) {
        const std::string key = "k" + std::to_string(name);
        if (!members.empty()) members += ',';
        members += "\"" + key + "\":" + std::to_string(value);
        expected[key] = value;
    };
    for (int i : order) add(i, i);
    // Every name divisible by 7 is written again with its negated value; `expected` keeps the
    // later value.
    for (int i : order)
        if (i % 7 == 0) add(i, -i);
    // The wide object is the second line, and "zinner" nests the same members one level down.
    home.write(log_path, "{\"a\":1}\n{" + members + ",\"zinner\":{" + members + "}}\n");

    std::string flat;
    // `flat` follows std::map order, which is lexicographic: "k0", "k1", "k10", "k100", ...
    for (const auto& [key, value] : expected) {
        if (!flat.empty()) flat += ',';
        flat += "\"" + key + "\":" + std::to_string(value);
    }
    // "zinner" sorts after every "k..." name.
    EXPECT_EQ(call("get_activity_log").value(),
              "[{\"a\":1},{" + flat + ",\"zinner\":{" + flat + "}}]");
}

TEST(ActivityLogFile, NoDataDirectory) {
    EnvGuard bramm("BRAMM_HOME", std::nullopt);
    // With BRAMM_HOME unset and HOME empty, no data folder can be found.
    EnvGuard home("HOME", "");
    auto r = call("get_activity_log");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "get_activity_log: cannot determine home directory (set BRAMM_HOME)");
}

TEST(ActivityLogFile, TenMegabyteLines) {
    ScratchHome home;
    const std::string big(10 * 1024 * 1024, 'x');
    // A long entry among the last lines, a long line that is not JSON, and a long last line
    // without its final newline that is cut off.
    home.write(log_path, numbered(1, 30) + "{\"big\":\"" + big + "\"}\n" + big + "\n" +
                             numbered(31, 31) + "{\"big\":\"" + big);
    auto r = call_json("get_activity_log");
    ASSERT_TRUE(r) << r.error();
    ASSERT_EQ(r->size(), 18u);
    EXPECT_EQ((*r)[0]["n"], 15);
    EXPECT_EQ((*r)[16]["big"].get_ref<const std::string&>().size(), big.size());
    EXPECT_EQ((*r)[17]["n"], 31);
}

TEST(ActivityLogFile, ReadsWhatTheHookScriptsWrite) {
    ScratchHome home;
    const std::string script = std::string(BRAMM_SOURCE_DIR) + "/tools/hook-standin.sh";
    const std::string command =
        "bash '" + script + "' --dir '" + home.dir().string() + "' --turns 30";
    // The script must exit with status 0 before its log is read.
    ASSERT_EQ(std::system(command.c_str()), 0);
    auto r = call_json("get_activity_log");
    ASSERT_TRUE(r) << r.error();
    ASSERT_EQ(r->size(), 3u) << r->dump();
    EXPECT_EQ((*r)[0]["type"], "system");
    EXPECT_EQ((*r)[1]["title"], "Turn count: 30");
    EXPECT_EQ((*r)[2]["type"], "warning");
}

// ---------------------------------------------------------------------------------------------
// Equivalence with reading the whole file from the start, line by line.

// The lines of `bytes` as a reading from the start gives them: split at "\n" (dropped with one
// "\r" before it), a last line without "\n" included, lines not valid UTF-8 left out.
std::vector<std::string> whole_file_lines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t nl = bytes.find('\n', start);
        std::string line;
        if (nl == std::string::npos) {
            line = bytes.substr(start);
            start = bytes.size();
        } else {
            line = bytes.substr(start, nl - start);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            start = nl + 1;
        }
        if (is_valid_utf8(line))
            lines.push_back(std::move(line));
    }
    return lines;
}

// Example: 25 lines with n = 20 drops the first 5.
std::vector<std::string> last_of(std::vector<std::string> lines, std::size_t n) {
    if (lines.size() > n)
        lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(n));
    return lines;
}

// Order matters: the UTF-8 filter, then the last twenty, then the JSON filter, the same order the
// table cases rely on.
std::string whole_file_answer(const std::string& bytes) {
    json::Value out = json::Value::array();
    for (const auto& line : last_of(whole_file_lines(bytes), 20)) {
        if (auto v = json::parse(line))
            out.push_back(*v);
    }
    return json::write_compact(out);
}

// A log with every kind of line the reader must treat alike both ways. `long_lines` sets how
// long the longest lines get, so that lines cross the reader's block boundaries.
std::string generated_log(std::mt19937& rng, int lines, std::size_t long_lines) {
    // Cases 0..9 are explicit and 10 and 11 fall to default, so plain lines come up 2 times in 12.
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    std::string out;
    for (int i = 0; i < lines; ++i) {
        std::string line;
        switch (pick(12)) {
        case 0:
            // The pad is 0 to long_lines - 1 bytes long, which lets lines cross the reader's block
            // boundaries.
            line = "{\"n\":" + std::to_string(i) + ",\"pad\":\"" +
                   std::string(rng() % long_lines, 'p') + "\"}";
            break;
        case 1:
            line = "{\"n\":" + std::to_string(i) + ",\"bad\":\"\xff\"}";
            break; // invalid UTF-8
        case 2:
            line = "{\"n\":" + std::to_string(i) + ",\"cut\":\"\xf0\x9f\x98\"}";
            break; // truncated sequence
        case 3:
            line = "";
            break;
        case 4:
            line = "\r";
            break;
        case 5:
            line = "{\"n\":" + std::to_string(i) + ",\"e\":\"\xc3\xa9\xf0\x9f\x98\x80\"}";
            break;
        case 6:
            line = "not json " + std::to_string(i);
            break;
        case 7:
            // The length 7 keeps the embedded NUL that ends the literal's visible text.
            line = std::string("{\"n\":\0}", 7);
            break;
        case 8:
            line = std::to_string(i) + "\r";
            break; // ends "\r\r\n" once the CRLF is added
        case 9:
            line = "{}{}";
            break;
        default:
            line = "{\"n\":" + std::to_string(i) + "}";
            break;
        }
        out += line;
        // About one line end in three is CRLF.
        out += pick(3) == 0 ? "\r\n" : "\n";
    }
    // The tail covers a half-written line, a complete line without "\n", a lone "\r", or nothing.
    switch (pick(4)) { // how the file ends
    case 0:
        out += "{\"n\":\"half";
        break; // a line being written
    case 1:
        out += "{\"n\":\"end\"}";
        break; // complete but without its newline
    case 2:
        out += "7\r";
        break; // a "\r" that no "\n" follows
    default:
        break;
    }
    return out;
}

TEST(ActivityLogEquivalence, CommandAnswersAsAWholeFileReadingWould) {
    // A fixed seed makes every round reproducible from its number.
    std::mt19937 rng(20240611);
    for (int round = 0; round < 60; ++round) {
        ScratchHome home;
        // Up to a few hundred kilobytes, so that the last lines span several reads from the end.
        const std::string log =
            generated_log(rng, 20 + static_cast<int>(rng() % 200), 1 + rng() % 40000);
        home.write(log_path, log);
        auto r = call("get_activity_log");
        ASSERT_TRUE(r) << r.error();
        ASSERT_EQ(*r, whole_file_answer(log)) << "round " << round;
    }
}

TEST(ActivityLogEquivalence, ReaderMatchesAtEveryBlockSize) {
    std::mt19937 rng(7);
    TempDir dir;
    const fs::path path = dir.path() / "log";
    for (int round = 0; round < 300; ++round) {
        const std::string log = generated_log(rng, static_cast<int>(rng() % 60), 1 + rng() % 30);
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << log;
        }
        // Counts from 1 to 25, so the expected list is sometimes the whole file and sometimes a
        // short tail.
        const std::size_t count = 1 + rng() % 25;
        const auto expected = last_of(whole_file_lines(log), count);
        int fd = ::open(path.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        // A block of 1 byte puts every line across a boundary, and 65536 usually holds the whole
        // file in one read; the same descriptor is reused for every size.
        for (std::size_t block : {1, 2, 3, 5, 16, 100, 65536}) {
            ASSERT_EQ(activity_log::last_lines(fd, log.size(), count, block), expected)
                << "round " << round << " block " << block;
        }
        ::close(fd);
    }
}

TEST(ActivityLogEquivalence, ReadsOnlyUpToTheGivenSize) {
    // Bytes appended after the size was taken (a hook script writing) are not read.
    TempDir dir;
    const fs::path path = dir.path() / "log";
    // Only these bytes are in the size given to the reader; the rest is written after them.
    const std::string log = numbered(1, 3) + "{\"n\":4";
    std::ofstream(path, std::ios::binary) << log << "}\n{\"n\":5}\n";
    int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // The reader returns the cut fourth line as a line; dropping non-JSON lines is left to the
    // command.
    auto lines = activity_log::last_lines(fd, log.size(), 20, 4);
    ::close(fd);
    EXPECT_EQ(lines, (std::vector<std::string>{"{\"n\":1}", "{\"n\":2}", "{\"n\":3}", "{\"n\":4"}));
}

} // namespace
