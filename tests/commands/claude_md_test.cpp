/*
 * Exercises the read_claude_md command through call_json, sending a JSON object with a "path"
 * member and expecting back either the file text or an exact error string. A fixture creates a
 * temporary home folder and a second folder outside it, and points HOME at the first. One group of
 * cases is refused from the argument text alone: ".." components and names that do not end in
 * ".md". Other cases cover failed path resolution, any .md file under home, only CLAUDE.md-bearing
 * paths outside home, symlinks judged by their target, and read failures. Tests that change the
 * working directory restore it before any assertion can return early.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "commands/json.hpp"
#include "support/scratch.hpp"

using namespace bramm;
using namespace bramm::test;

namespace {

// Errors are compared as whole strings, so these constants must match the command's messages byte
// for byte.
const std::string traversal = "read_claude_md: directory traversal not allowed";
const std::string not_md = "read_claude_md: only .md files can be read";
const std::string outside_home =
    "read_claude_md: access denied \u2014 only CLAUDE.md files can be read outside home directory";

// Writes in binary mode, so the bytes (for example "\r\n") reach the file unchanged.
void put(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A home folder and a folder outside it, with HOME pointing at the first.
class ClaudeMd : public testing::Test {
  protected:
    TempDir m_home_dir;
    TempDir m_outside_dir;
    // Members initialise in declaration order, so the home folder exists before HOME is pointed at
    // it.
    EnvGuard m_home{"HOME", m_home_dir.path().string()};

    const fs::path& home() const { return m_home_dir.path(); }
    const fs::path& outside() const { return m_outside_dir.path(); }

    // Wraps the path as {"path": ...} in compact JSON. It returns the decoded string on success
    // and passes the command's error through on failure.
    static Result<std::string> read(const std::string& path) {
        auto r = call_json("read_claude_md", json::write_compact(json::Value{{"path", path}}));
        if (!r)
            return fail(r.error());
        return r->get<std::string>();
    }
};

struct RefusedCase {
    const char* name;
    const char* path;
    // A reference to one of the namespace-scope message constants, which outlive every
    // instantiated case.
    const std::string& error;
};

class ClaudeMdRefused : public ClaudeMd, public testing::WithParamInterface<RefusedCase> {};

TEST_P(ClaudeMdRefused, BeforeTheFileSystemIsAsked) {
    // The files exist, so only the text of the argument refuses them.
    put(home() / "CLAUDE.md", "x");
    fs::create_directories(home() / "sub");
    const fs::path before = fs::current_path();
    // The working directory moves into home, so relative arguments such as "sub/../CLAUDE.md"
    // would name an existing file if they were resolved. It is restored before the ASSERTs,
    // because a failed ASSERT would otherwise leave the process in the wrong directory for later
    // tests.
    ASSERT_EQ(::chdir(home().c_str()), 0);
    auto r = read(GetParam().path);
    ASSERT_EQ(::chdir(before.c_str()), 0);
    // If the read unexpectedly succeeds, the file text is printed with the failure.
    ASSERT_FALSE(r) << *r;
    EXPECT_EQ(r.error(), GetParam().error);
}

// A ".." component is refused whether it is separated by "/" or "\\", and even when the path
// resolves back into home. The extension check is case-sensitive (".MD" is refused), it looks only
// at the final suffix ("CLAUDE.md.txt" is refused), and it applies to "", "." and a bare drive.
// The lambda names each case after its name field.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClaudeMdRefused,
    testing::Values(RefusedCase{"ParentThenFile", "../CLAUDE.md", traversal},
                    RefusedCase{"BackslashParent", "..\\CLAUDE.md", traversal},
                    RefusedCase{"ParentInTheMiddle", "C:\\a\\..\\b\\CLAUDE.md", traversal},
                    RefusedCase{"ParentBackInHome", "sub/../CLAUDE.md", traversal},
                    RefusedCase{"BareDrive", "V:/", not_md},
                    RefusedCase{"UpperCaseExtension", "C:\\work\\NOTES.MD", not_md},
                    RefusedCase{"OtherExtension", "CLAUDE.md.txt", not_md},
                    RefusedCase{"NoName", "", not_md}, RefusedCase{"Folder", ".", not_md}),
    [](const auto& info) { return std::string(info.param.name); });

// A path with no file behind it fails while being resolved. The message embeds the argument, the
// system error text and its number.
TEST_F(ClaudeMd, MissingFileFailsAtResolution) {
    auto r = read("D:\\none\\CLAUDE.md");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "read_claude_md: failed to resolve path 'D:\\none\\CLAUDE.md': No such "
                         "file or directory (os error 2)");
}

TEST_F(ClaudeMd, AnyMarkdownFileInHomeIsRead) {
    // Content comes back byte for byte, including a two-byte UTF-8 character and a CRLF ending.
    put(home() / "work/deep/notes.md", "# Notes\n\xc3\xa9\r\n");
    auto r = read((home() / "work/deep/notes.md").string());
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, "# Notes\n\xc3\xa9\r\n");
}

TEST_F(ClaudeMd, RelativePathsStartAtTheWorkingDirectory) {
    put(home() / "work/notes.md", "relative");
    const fs::path before = fs::current_path();
    ASSERT_EQ(::chdir((home() / "work").c_str()), 0);
    auto r = read("notes.md");
    ASSERT_EQ(::chdir(before.c_str()), 0);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, "relative");
}

// Outside home, a path containing "CLAUDE.md" anywhere is read, even in "MyCLAUDE.md" or a folder
// named "CLAUDE.md-notes", while plain notes.md is refused.
TEST_F(ClaudeMd, OutsideHomeOnlyClaudeMdFiles) {
    put(outside() / "notes.md", "n");
    put(outside() / "work/CLAUDE.md", "a");
    put(outside() / "work/MyCLAUDE.md", "b");
    put(outside() / "CLAUDE.md-notes/readme.md", "c");

    auto r = read((outside() / "notes.md").string());
    ASSERT_FALSE(r) << *r;
    EXPECT_EQ(r.error(), outside_home);
    EXPECT_EQ(read((outside() / "work/CLAUDE.md").string()).value(), "a");
    EXPECT_EQ(read((outside() / "work/MyCLAUDE.md").string()).value(), "b");
    EXPECT_EQ(read((outside() / "CLAUDE.md-notes/readme.md").string()).value(), "c");
}

TEST_F(ClaudeMd, HomeIsComparedByWholeComponents) {
    // A sibling folder whose name merely begins with the home folder's name is outside it.
    const fs::path sibling = home().string() + "x";
    put(sibling / "notes.md", "s");
    auto r = read((sibling / "notes.md").string());
    fs::remove_all(sibling);
    ASSERT_FALSE(r) << *r;
    EXPECT_EQ(r.error(), outside_home);
}

// A link in home that points outside is refused, and a link outside that points into home is read.
// The target decides, not where the link sits.
TEST_F(ClaudeMd, LinksAreJudgedByTheirTarget) {
    put(outside() / "secret.md", "secret");
    put(home() / "real.md", "real");
    fs::create_symlink(outside() / "secret.md", home() / "leak.md");
    fs::create_directories(outside() / "x");
    fs::create_symlink(home() / "real.md", outside() / "x/notes.md");

    auto r = read((home() / "leak.md").string());
    ASSERT_FALSE(r) << *r;
    EXPECT_EQ(r.error(), outside_home);
    EXPECT_EQ(read((outside() / "x/notes.md").string()).value(), "real");
}

TEST_F(ClaudeMd, HomeGivenThroughALinkOrWithATrailingSlash) {
    put(home() / "notes.md", "h");
    const fs::path link = outside() / "home-link";
    fs::create_symlink(home(), link);
    {
        // HOME given through a symlink, or with a trailing slash, still matches the real home
        // folder once both are resolved.
        EnvGuard through_link("HOME", link.string());
        EXPECT_EQ(read((link / "notes.md").string()).value(), "h");
    }
    {
        EnvGuard trailing("HOME", home().string() + "/");
        EXPECT_EQ(read((home() / "notes.md").string()).value(), "h");
    }
}

TEST_F(ClaudeMd, NoHomeFolder) {
    put(home() / "notes.md", "h");
    // An empty HOME counts as no home at all, so even a file inside the real folder is refused.
    EnvGuard none("HOME", "");
    auto r = read((home() / "notes.md").string());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "read_claude_md: cannot determine home directory");
}

TEST_F(ClaudeMd, DataDirectoryPlaysNoPart) {
    // A scratch data directory sits outside HOME and gets no exception, so its files are refused
    // like any other.
    ScratchHome data; // outside the home folder
    data.write("notes.md", "d");
    auto r = read((data.dir() / "notes.md").string());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), outside_home);
}

TEST_F(ClaudeMd, ReadFailuresNameTheArgument) {
    // Invalid UTF-8 fails at read time, and a folder named "folder.md" passes the extension check
    // and then fails with EISDIR. Both messages quote the argument exactly as it was given.
    put(home() / "bad.md", "\xff\xfe");
    fs::create_directories(home() / "folder.md");
    const std::string bad = (home() / "bad.md").string();
    const std::string folder = (home() / "folder.md").string();

    auto r = read(bad);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(),
              "read_claude_md: failed to read '" + bad + "': stream did not contain valid UTF-8");
    r = read(folder);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(),
              "read_claude_md: failed to read '" + folder + "': Is a directory (os error 21)");
}

TEST_F(ClaudeMd, NulByteCannotShortenThePath) {
    // Cut at the NUL, the path would name a file outside home that the "CLAUDE.md" ending
    // would let through.
    put(outside() / "secret.txt", "secret");
    // The embedded NUL must make resolution fail on the whole string. The path must not be cut
    // short, and the error quotes it in full.
    const std::string path =
        (outside() / "secret.txt").string() + std::string(1, '\0') + "CLAUDE.md";
    auto r = read(path);
    ASSERT_FALSE(r) << *r;
    EXPECT_EQ(r.error(), "read_claude_md: failed to resolve path '" + path +
                             "': file name contained an unexpected NUL byte");
}

} // namespace
