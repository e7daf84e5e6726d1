/*
 * Exercises the scan_claude_sessions command against folders laid out under a fresh ScratchHome in
 * each test. Answers are compared either as an exact string or field by field through call_json.
 * Each folder under projects that holds at least one .jsonl transcript becomes one entry. Its
 * working directory comes from a cwd found in the first ten lines of the newest usable transcript,
 * or else is decoded from the folder name. The helpers below write transcripts with a chosen
 * modification time and build the expected one-entry answer, so a test only has to state folder,
 * directory, count and date.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "commands/session_scan.hpp"
#include "support/scratch.hpp"

using namespace bramm;
using namespace bramm::test;

namespace {

// Writes projects/<folder>/<file> with `text` and a modification time of `seconds` since 1970.
void transcript(const ScratchHome& home, const std::string& folder, const std::string& file,
                const std::string& text, long long seconds) {
    fs::path p = home.write("projects/" + folder + "/" + file, text);
    // The first entry sets the access time and the second sets the modification time, which the
    // scan uses to order transcripts and to date the folder.
    struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0) << p;
}

Result<std::string> scan() { return call("scan_claude_sessions"); }

// Builds an expected answer holding one entry. It is compared as an exact string, so the key order
// and the absence of spaces must match the command's output, as in one("-f", "/two", 2,
// "2000-02-29").
std::string one(const std::string& hash, const std::string& cwd, int count, const std::string& date) {
    return "[{\"directoryHash\":\"" + hash + "\",\"workingDir\":\"" + cwd + "\",\"sessionCount\":" +
           std::to_string(count) + ",\"lastModified\":\"" + date + "\"}]";
}

// Adding up to 86399 seconds keeps the date on 2000-02-29, so tests can give transcripts different
// times without changing the expected date.
constexpr long long feb29 = 951782400; // 2000-02-29

// Without a projects folder the scan succeeds with an empty array instead of failing.
TEST(ScanSessions, NoProjectsFolderIsAnEmptyList) {
    ScratchHome home;
    auto r = scan();
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, "[]");
}

// A plain file named projects is a read error, and the message carries the system's
// not-a-directory text and number.
TEST(ScanSessions, ProjectsAsAFileIsAnError) {
    ScratchHome home;
    home.write("projects", "x");
    auto r = scan();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "scan_claude_sessions: failed to read projects dir: Not a directory (os error 20)");
}

// Only -real counts. The top-level stray.jsonl is not inside a folder, and the extension match is
// exact, so .JSONL and .json are ignored. Empty folders are dropped, and the symlink -link to
// -real is not listed a second time.
TEST(ScanSessions, OnlyDirectoriesWithTranscriptsAreListed) {
    ScratchHome home;
    home.write("projects/stray.jsonl", "{\"cwd\":\"/x\"}\n");
    home.write("projects/upper/a.JSONL", "{\"cwd\":\"/x\"}\n");
    home.write("projects/upper/b.json", "{\"cwd\":\"/x\"}\n");
    fs::create_directories(home.dir() / "projects" / "empty");
    transcript(home, "-real", "s.jsonl", "{\"cwd\":\"/real\"}\n", feb29);
    fs::create_directory_symlink(home.dir() / "projects" / "-real", home.dir() / "projects" / "-link");
    auto r = scan();
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, one("-real", "/real", 1, "2000-02-29"));
}

// All four files count as sessions. new.jsonl offers only a blank cwd and a numeric one, and
// bad.jsonl is rejected for its invalid byte even though its cwd comes first. That leaves
// mid.jsonl, whose non-JSON line and line with trailing text are skipped; its third line's cwd is
// trimmed of spaces, tab and carriage return. old.jsonl is never reached.
TEST(ScanSessions, NewestTranscriptWithAUsableCwdWins) {
    ScratchHome home;
    const std::string f = "-home-dev-app";
    transcript(home, f, "new.jsonl", "{\"type\":\"summary\"}\n{\"cwd\":\"   \"}\n{\"cwd\":5}\n", feb29 + 86399);
    transcript(home, f, "bad.jsonl", "{\"cwd\":\"/not-utf8\"}\n\xFF\n", feb29 + 200);
    transcript(home, f, "mid.jsonl", "not json\n{\"cwd\":\"/x\"} trailing\n{\"cwd\":\"  /work/app \\t\"}\r\n", feb29 + 100);
    transcript(home, f, "old.jsonl", "{\"cwd\":\"/old\"}\n", feb29);
    auto r = scan();
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, one(f, "/work/app", 4, "2000-02-29"));
}

// Nine empty lines plus {"x":1} fill the ten lines that are read. The cwd on line eleven is
// therefore ignored, and the working directory is decoded from the folder name.
TEST(ScanSessions, OnlyTheFirstTenLinesCount) {
    ScratchHome home;
    std::string text;
    for (int i = 0; i < 9; ++i) text += "\n"; // empty lines count too
    text += "{\"x\":1}\n{\"cwd\":\"/eleventh\"}\n";
    transcript(home, "C--Users-dev-app", "s.jsonl", text, feb29);
    auto r = scan();
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, one("C--Users-dev-app", "C:/Users/dev/app", 1, "2000-02-29"));
}

TEST(ScanSessions, TranscriptsOfSomeKilobytesAreReadWhole) {
    // Transcripts of every size around the read buffer's growth steps, each naming its folder on
    // its first line: the text read before the buffer grows must still be there after it.
    ScratchHome home;
    const std::size_t sizes[] = {100, 4000, 5000, 9000, 70000, 140000, 1 << 20};
    for (std::size_t size : sizes) {
        const std::string folder = "-f" + std::to_string(size);
        transcript(home, folder, "s.jsonl",
                   "{\"cwd\":\"/cwd/" + std::to_string(size) + "\",\"pad\":\"" +
                       std::string(size, 'a') + "\"}\n",
                   feb29);
    }
    auto r = call_json("scan_claude_sessions");
    ASSERT_TRUE(r) << r.error();
    ASSERT_EQ(r->size(), std::size(sizes));
    // substr(2) strips the -f prefix, so folder -f4000 must report /cwd/4000. A mismatch means
    // text read before the buffer grew was lost or mixed with another transcript.
    for (const auto& s : *r)
        EXPECT_EQ(s["workingDir"], "/cwd/" + s["directoryHash"].get<std::string>().substr(2));
}

// 4 << 20 makes a 4194304-byte line that must not stop the scan. In -a the second line's cwd is
// found after its escaped key and value are decoded. -b holds one unterminated line with no cwd,
// so it falls back to the folder name and gives /b.
TEST(ScanSessions, HugeLinesAndEscapedKeys) {
    ScratchHome home;
    std::string huge = "{\"message\":\"" + std::string(4 << 20, 'a') + "\"}\n";
    transcript(home, "-a", "s.jsonl", huge + "{\"\\u0063wd\":\"\\u002fescaped\"}\n", feb29);
    transcript(home, "-b", "s.jsonl", "{\"message\":\"" + std::string(4 << 20, 'b'), feb29);
    auto r = call_json("scan_claude_sessions");
    ASSERT_TRUE(r) << r.error();
    ASSERT_EQ(r->size(), 2u);
    for (const auto& s : *r) {
        if (s["directoryHash"] == "-a") EXPECT_EQ(s["workingDir"], "/escaped");
        else EXPECT_EQ(s["workingDir"], "/b");
    }
}

// Both transcripts share a time, so the expected cwd is whichever file directory_iterator yields
// first. The test asks the iterator rather than assuming an order.
TEST(ScanSessions, EqualTimesAreTriedInListingOrder) {
    ScratchHome home;
    transcript(home, "-f", "one.jsonl", "{\"cwd\":\"/one\"}\n", feb29);
    transcript(home, "-f", "two.jsonl", "{\"cwd\":\"/two\"}\n", feb29);
    std::string first;
    for (const auto& e : fs::directory_iterator(home.dir() / "projects" / "-f")) {
        first = e.path().filename() == "one.jsonl" ? "/one" : "/two";
        break;
    }
    auto r = scan();
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, one("-f", first, 2, "2000-02-29"));
}

// A dangling symlink named gone.jsonl still counts as a session but gives no time. -only therefore
// reports one session and an empty date, while -mixed reports two and takes its date from s.jsonl.
TEST(ScanSessions, TranscriptWithoutMetadataIsCountedWithoutADate) {
    ScratchHome home;
    fs::create_directories(home.dir() / "projects" / "-only");
    fs::create_symlink("/nonexistent/target", home.dir() / "projects" / "-only" / "gone.jsonl");
    transcript(home, "-mixed", "s.jsonl", "{}\n", feb29);
    fs::create_symlink("/nonexistent/target", home.dir() / "projects" / "-mixed" / "gone.jsonl");
    auto r = call_json("scan_claude_sessions");
    ASSERT_TRUE(r) << r.error();
    ASSERT_EQ(r->size(), 2u);
    for (const auto& s : *r) {
        // Subtracting the comparison gives 1 for -only and 2 for -mixed.
        EXPECT_EQ(s["sessionCount"], 2u - (s["directoryHash"] == "-only"));
        EXPECT_EQ(s["lastModified"], s["directoryHash"] == "-only" ? "" : "2000-02-29");
    }
}

// A time of exactly 0 formats as 1970-01-01, while one day before the epoch yields an empty date.
// The empty transcripts leave workingDir to the folder name.
TEST(ScanSessions, DatesAtAndBeforeTheEpoch) {
    ScratchHome home;
    transcript(home, "-epoch", "s.jsonl", "", 0);
    transcript(home, "-before", "s.jsonl", "", -86400);
    auto r = call_json("scan_claude_sessions");
    ASSERT_TRUE(r) << r.error();
    ASSERT_EQ(r->size(), 2u);
    for (const auto& s : *r)
        EXPECT_EQ(s["lastModified"], s["directoryHash"] == "-epoch" ? "1970-01-01" : "") << s;
}

// The invalid byte comes back as the UTF-8 replacement sequence in both fields. The C-- prefix and
// the remaining dash still decode to C:/ and /.
TEST(ScanSessions, FolderNameThatIsNotUtf8) {
    ScratchHome home;
    transcript(home, "C--\xFF-x", "s.jsonl", "", feb29);
    auto r = scan();
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, one("C--\xEF\xBF\xBD-x", "C:/\xEF\xBF\xBD/x", 1, "2000-02-29"));
}

struct DecodeCase {
    const char* name;
    std::string folder;
    std::string working_dir;
};

// Lets GoogleTest print a case by its name in failure messages instead of dumping the struct's
// bytes.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class DecodeFolderName : public testing::TestWithParam<DecodeCase> {};

// The transcript has no cwd, so workingDir can only come from decoding the folder name.
TEST_P(DecodeFolderName, WithoutACwd) {
    ScratchHome home;
    transcript(home, GetParam().folder, "s.jsonl", "{\"type\":\"user\"}\n", feb29);
    auto r = scan();
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, one(GetParam().folder, GetParam().working_dir, 1, "2000-02-29"));
}

// A first character followed by -- becomes a drive such as C:/, even when that character is a
// dash, as ---x gives -:/x. Every other dash becomes a slash, so C-x gives C/x and --x gives //x.
// A name without dashes is kept as it is. A two-byte first character followed by -- gets slashes
// rather than the drive form.
INSTANTIATE_TEST_SUITE_P(Cases, DecodeFolderName,
                         testing::Values(DecodeCase{"Drive", "C--x", "C:/x"}, DecodeCase{"SingleDash", "C-x", "C/x"},
                                         DecodeCase{"TwoLeadingDashes", "--x", "//x"},
                                         DecodeCase{"ThreeLeadingDashes", "---x", "-:/x"},
                                         DecodeCase{"OnlyTwoDashes", "--", "//"},
                                         DecodeCase{"Unix", "-home-dev-app", "/home/dev/app"},
                                         DecodeCase{"Short", "ab", "ab"},
                                         DecodeCase{"MultiByteFirst", "\xC3\xA9--x", "\xC3\xA9//x"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Only bytes equal to the given character change. The bytes of a multi-byte UTF-8 character pass
// through untouched, so only the dash in the last example turns into a slash.
TEST(ReplaceCharWithSlash, ReplacesOnlyThatByte) {
    EXPECT_EQ(replace_char_with_slash("a\\b\\c", '\\'), "a/b/c");
    EXPECT_EQ(replace_char_with_slash("plain", '\\'), "plain");
    EXPECT_EQ(replace_char_with_slash("caf\xC3\xA9-x", '-'), "caf\xC3\xA9/x");
}

} // namespace
