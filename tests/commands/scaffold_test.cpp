/*
 * Runs the scaffold_project command end to end through `call`. Each test sets up a scratch data
 * home with a projects.json registry and an optional template, scaffolds into a temporary target,
 * and compares the written files and the rewritten registry byte for byte with text built by the
 * helpers at the top. The refusal suites check that bad ids, `..` components, system folders and
 * relative paths fail before anything is created, shown by an empty working folder and an
 * unchanged registry. The last suites call is_system_folder directly and rerun the system-folder
 * refusal through the separate invoke binary, in a child process without root rights.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <ctime>
#include <string>

#include "commands/helpers.hpp"
#include "commands/scaffold_precheck.hpp"
#include "support/scratch.hpp"

using namespace bramm;
using namespace bramm::test;

namespace {

// Creates any missing parent folders, then writes the bytes. Its ASSERT_TRUE can only return from
// this helper, so a failed write is recorded but the calling test goes on.
void put(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    ASSERT_TRUE(write_file(p, bytes));
}

// Today's date as the command stamps it, taken from the current clock, for every expected text
// that carries a creation or session date.
std::string today() { return format_epoch_date(static_cast<std::uint64_t>(std::time(nullptr))); }

// The command's argument object as compact JSON. Every test passes all four fields, including an
// empty description.
std::string args(const std::string& name, const std::string& id, const std::string& directory,
                 const std::string& description) {
    return json::write_compact(
        json::Value{{"name", name}, {"id", id}, {"directory", directory}, {"description", description}});
}

// A registry with no projects. It is compact, while the command writes indented text, so comparing
// with this exact string shows the registry was not rewritten.
const std::string empty_registry = R"({"projects":[],"defaults":{"newProjectBase":"/b","templatePath":"/t"}})";

// The registry above after one project was added.
std::string registered(const std::string& dir, const std::string& name, const std::string& id,
                       const std::string& upper_id, const std::string& description) {
    // Keys appear sorted and indented by two spaces, with no final newline. Values are spliced in
    // raw, so callers pass text that is already JSON-escaped, such as a description of Line
    // one\nline two. Paths are joined to dir as given: for dir /w/p and upper_id WEB-APP the
    // progress file is /w/p/WEB-APP-DEVELOPMENT-PROGRESS.md, and a dir ending in a slash gives a
    // doubled slash.
    return "{\n"
           "  \"defaults\": {\n"
           "    \"newProjectBase\": \"/b\",\n"
           "    \"templatePath\": \"/t\"\n"
           "  },\n"
           "  \"projects\": [\n"
           "    {\n"
           "      \"claudeMd\": \"" + dir + "/CLAUDE.md\",\n"
           "      \"description\": \"" + description + "\",\n"
           "      \"directory\": \"" + dir + "\",\n"
           "      \"id\": \"" + id + "\",\n"
           "      \"name\": \"" + name + "\",\n"
           "      \"progressFile\": \"" + dir + "/" + upper_id + "-DEVELOPMENT-PROGRESS.md\",\n"
           "      \"requireDocumentation\": true\n"
           "    }\n"
           "  ]\n"
           "}";
}

// The store manifest the command writes: one always-loaded fragment for the overview file, with
// size and date as null and the weight printed as 1.0. It is compared byte for byte.
const std::string manifest = "{\n"
                             "  \"fragments\": [\n"
                             "    {\n"
                             "      \"lastModified\": null,\n"
                             "      \"path\": \"core/product-overview.md\",\n"
                             "      \"priority\": \"always\",\n"
                             "      \"sizeTokens\": null,\n"
                             "      \"tags\": [\n"
                             "        \"identity\",\n"
                             "        \"overview\"\n"
                             "      ],\n"
                             "      \"weight\": 1.0\n"
                             "    }\n"
                             "  ],\n"
                             "  \"version\": \"1.0\"\n"
                             "}";

// The expected progress file, with the current date used both as the creation date and as the
// heading of the first session entry.
std::string progress(const std::string& name, const std::string& id) {
    return "# " + name + " \xE2\x80\x94 Development Progress\n\n**Project ID:** " + id + "\n**Created:** " + today() +
           "\n\n## Session History\n\n### " + today() + "\n\n- Project scaffolded via TavrickBRAMM.\n";
}

TEST(Scaffold, WritesEveryFileAndRegistersTheProject) {
    ScratchHome home;
    TempDir work;
    home.write("projects.json", empty_registry);
    // The template uses CRLF endings and also a placeholder the command does not know.
    home.write("templates/CLAUDE.md.template",
               "# {{PROJECT_NAME}} ({{PROJECT_ID}})\r\n{{PROJECT_NAME_UPPER}} {{DATE_CREATED}} {{OTHER}}\r\n");
    // The target is two missing levels below the work folder, so the command has to create the
    // parents.
    const std::string dir = (work.path() / "new" / "web").string();
    // The description holds a real line feed. The overview fragment gets it raw, while the
    // registry entry shows it JSON-escaped.
    auto r = call("scaffold_project", args("Caf\xC3\xA9 stra\xC3\x9F" "e", "web-app", dir, "Line one\nline two"));
    ASSERT_TRUE(r) << r.error();
    // The answer is itself a JSON string, hence the surrounding quotes.
    EXPECT_EQ(*r, "\"Scaffolded project 'Caf\xC3\xA9 stra\xC3\x9F" "e' at " + dir + "\"");

    // Known placeholders are filled, including the upper-cased name and today's date, while
    // {{OTHER}} and the CRLF endings pass through untouched.
    EXPECT_EQ(slurp(dir + "/CLAUDE.md"), "# Caf\xC3\xA9 stra\xC3\x9F" "e (web-app)\r\nCAF\xC3\x89 STRASSE " + today() +
                                             " {{OTHER}}\r\n");
    EXPECT_EQ(slurp(dir + "/.vennok/core/product-overview.md"),
              "# Caf\xC3\xA9 stra\xC3\x9F" "e\n\nLine one\nline two\n\nScaffolded as a new TavrickBRAMM project.\n");
    EXPECT_EQ(slurp(dir + "/.vennok/manifest.json"), manifest);
    // The progress file is named after the upper-cased id, so web-app becomes
    // WEB-APP-DEVELOPMENT-PROGRESS.md.
    EXPECT_EQ(slurp(dir + "/WEB-APP-DEVELOPMENT-PROGRESS.md"), progress("Caf\xC3\xA9 stra\xC3\x9F" "e", "web-app"));
    EXPECT_EQ(home.read("projects.json"),
              registered(dir, "Caf\xC3\xA9 stra\xC3\x9F" "e", "web-app", "WEB-APP", "Line one\\nline two"));

    // The new store is readable by the memory browser as written.
    auto fragments = call("get_memory_fragments", json::write_compact(json::Value{{"projectDir", dir}}));
    // Only success is checked: the listing command accepts the store exactly as the scaffold left
    // it.
    ASSERT_TRUE(fragments) << fragments.error();

    // A second run with the same id stops at the early check.
    auto again = call("scaffold_project", args("Other", "web-app", (work.path() / "other").string(), ""));
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), "scaffold_project: project with ID 'web-app' already exists");
    // The other folder never appears, so the duplicate-id check runs before any directory work.
    EXPECT_FALSE(fs::exists(work.path() / "other"));
}

TEST(Scaffold, PlaceholdersAreReplacedOneAfterTheOther) {
    ScratchHome home;
    TempDir work;
    home.write("projects.json", empty_registry);
    home.write("templates/CLAUDE.md.template", "{{PROJECT_NAME}}|{{PROJECT_NAME_UPPER}}");
    const std::string dir = (work.path() / "p").string();
    // The name itself holds the id placeholder. The steps run in the order name, id, upper-cased
    // name. The template first becomes a{{PROJECT_ID}}b|{{PROJECT_NAME_UPPER}}, then
    // ax1b|{{PROJECT_NAME_UPPER}}. The last step inserts A{{PROJECT_ID}}B, and no later step
    // touches it.
    ASSERT_TRUE(call("scaffold_project", args("a{{PROJECT_ID}}b", "x1", dir, "")));
    // The id lands inside the inserted name; the upper-cased name is inserted after the id step.
    EXPECT_EQ(slurp(dir + "/CLAUDE.md"), "ax1b|A{{PROJECT_ID}}B");
}

TEST(Scaffold, FallbackWhenTheTemplateCannotBeRead) {
    // Two ways to have no usable template: no file written at all, and one whose bytes are not
    // valid UTF-8.
    for (const char* tmpl : {"", "not utf-8 \xFF"}) {
        ScratchHome home;
        TempDir work;
        home.write("projects.json", empty_registry);
        // The empty entry leaves the templates folder without the file.
        if (*tmpl) home.write("templates/CLAUDE.md.template", tmpl);
        const std::string dir = (work.path() / "p").string();
        ASSERT_TRUE(call("scaffold_project", args("Caf\xC3\xA9", "c", dir, "")));
        // Both cases give the same fixed text, in which today is the literal word and not a date.
        EXPECT_EQ(slurp(dir + "/CLAUDE.md"), "# Caf\xC3\xA9 - Project Context\n\nCreated: today\n");
    }
}

TEST(Scaffold, TrailingSeparatorDoublesTheSlashInTheEntry) {
    ScratchHome home;
    TempDir work;
    home.write("projects.json", empty_registry);
    // The directory ends in a slash.
    const std::string dir = (work.path() / "p").string() + "/";
    ASSERT_TRUE(call("scaffold_project", args("P", "p", dir, "")));
    // The files still land inside the folder.
    EXPECT_TRUE(fs::exists(work.path() / "p" / "CLAUDE.md"));
    // The entry keeps the slash, so directory ends in / and the joined paths read p//CLAUDE.md.
    EXPECT_EQ(home.read("projects.json"), registered(dir, "P", "p", "P", ""));
}

TEST(Scaffold, IdenticalFilesAreLeftAloneAndTheRegistryDecides) {
    ScratchHome home;
    TempDir work;
    home.write("projects.json", empty_registry);
    const std::string dir = (work.path() / "p").string();
    // The first run writes every file and registers the project.
    ASSERT_TRUE(call("scaffold_project", args("P", "p", dir, "d")));
    // Same files, registry emptied again: the files are skipped, not rewritten.
    home.write("projects.json", empty_registry);
    const auto before = fs::last_write_time(dir + "/CLAUDE.md");
    // The time is moved back an hour, so a rewrite, which would set a newer time, shows up as a
    // change.
    fs::last_write_time(dir + "/CLAUDE.md", before - std::chrono::hours(1));
    auto r = call("scaffold_project", args("P", "p", dir, "d"));
    ASSERT_TRUE(r) << r.error();
    // The time is still the backdated one, so the identical file was skipped.
    EXPECT_EQ(fs::last_write_time(dir + "/CLAUDE.md"), before - std::chrono::hours(1));
    // The project is registered again: with the registry emptied, the duplicate check finds
    // nothing, even though the files are on disk.
    EXPECT_EQ(home.read("projects.json"), registered(dir, "P", "p", "P", "d"));
}

TEST(Scaffold, DivergentFileRefusedBeforeAnythingIsWritten) {
    ScratchHome home;
    TempDir work;
    home.write("projects.json", empty_registry);
    const fs::path dir = work.path() / "p";
    // A manifest whose content differs from what the command would write.
    put(dir / ".vennok" / "manifest.json", "{}");
    auto r = call("scaffold_project", args("P", "p", dir.string(), ""));
    ASSERT_FALSE(r);
    // The message names the differing file and states that nothing was changed.
    EXPECT_EQ(r.error(), "scaffold_project: refusing to overwrite existing file '" + (dir / ".vennok" / "manifest.json").string() +
                             "' - the target directory already contains files that differ from what would be generated. "
                             "Choose an empty or new directory, or move the existing file aside first. No files were changed.");
    // CLAUDE.md and the core folder are both absent, so every target is compared before any write.
    EXPECT_FALSE(fs::exists(dir / "CLAUDE.md"));
    EXPECT_FALSE(fs::exists(dir / ".vennok" / "core"));
    EXPECT_EQ(slurp(dir / ".vennok" / "manifest.json"), "{}");
    // The registry keeps its compact form, so it was not touched.
    EXPECT_EQ(home.read("projects.json"), empty_registry);
}

TEST(Scaffold, TargetThatCannotBeInspected) {
    ScratchHome home;
    TempDir work;
    home.write("projects.json", empty_registry);
    const fs::path dir = work.path() / "p";
    // A folder occupies the name CLAUDE.md, so that entry can be neither compared nor overwritten.
    fs::create_directories(dir / "CLAUDE.md");
    auto r = call("scaffold_project", args("P", "p", dir.string(), ""));
    ASSERT_FALSE(r);
    // The error carries the system's message for the failed inspection.
    EXPECT_EQ(r.error(), "scaffold_project: cannot inspect existing '" + (dir / "CLAUDE.md").string() +
                             "': Is a directory (os error 21)");
    // A file where the store folder should be is in the way too, not "missing".
    fs::remove(dir / "CLAUDE.md");
    // A regular file named .vennok, so no path under it can be opened.
    put(dir / ".vennok", "x");
    r = call("scaffold_project", args("P", "p", dir.string(), ""));
    ASSERT_FALSE(r);
    // The failure names the fragment path under the blocking file, not .vennok itself.
    EXPECT_EQ(r.error(), "scaffold_project: cannot inspect existing '" + (dir / ".vennok" / "core" / "product-overview.md").string() +
                             "': Not a directory (os error 20)");
    // Nothing was created before the inspection failed.
    EXPECT_FALSE(fs::exists(dir / "CLAUDE.md"));
}

TEST(Scaffold, RegistryFailuresComeAfterTheFiles) {
    // A missing registry and one cut off mid-list, each with the error it should give.
    struct Case {
        std::optional<std::string> registry;
        std::string error;
    } cases[] = {
        {std::nullopt, "scaffold_project: failed to read projects.json: No such file or directory (os error 2)"},
        {"{\"projects\":[", "scaffold_project: failed to parse projects.json: EOF while parsing a value at line 1 column 13"},
    };
    for (const auto& c : cases) {
        ScratchHome home;
        TempDir work;
        // An empty optional leaves projects.json absent.
        if (c.registry) home.write("projects.json", *c.registry);
        const fs::path dir = work.path() / "p";
        auto r = call("scaffold_project", args("P", "p", dir.string(), ""));
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), c.error);
        // The files exist despite the failure, so they are written before the registry is read.
        EXPECT_TRUE(fs::exists(dir / "P-DEVELOPMENT-PROGRESS.md"));
        if (c.registry) {
            // A registry that fails to parse is left byte for byte as it was.
            EXPECT_EQ(home.read("projects.json"), *c.registry);
        }
        // Once the registry is mended, the same call finds its own files and registers.
        home.write("projects.json", empty_registry);
        // This call succeeds because each file now on disk matches what would be generated.
        auto again = call("scaffold_project", args("P", "p", dir.string(), ""));
        ASSERT_TRUE(again) << again.error();
    }
}

// One refusal: a name for the test, the directory and id passed in, and the expected error.
struct RefusalCase {
    const char* name;
    std::string directory;
    std::string id;
    std::string error;
};

// Lets googletest print the case by its name.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class ScaffoldRefusal : public testing::TestWithParam<RefusalCase> {};

// The shared answer for every path treated as a system folder.
const std::string system_dirs = "scaffold_project: cannot scaffold projects in system directories";

TEST_P(ScaffoldRefusal, NothingIsReadOrCreated) {
    ScratchHome home;
    // Runs in an empty temporary working folder, so any relative path that got created would show
    // up in it.
    InTempCwd cwd;
    // An unreadable registry would fail a command that got as far as reading it.
    home.write("projects.json", R"({"projects":[{"id":"taken"}]})");
    // The name N is valid; only the directory or the id differs per case.
    auto r = call("scaffold_project", args("N", GetParam().id, GetParam().directory, ""));
    // The streamed result is only evaluated when the assertion fails, that is when r holds a
    // value, so dereferencing it is valid there.
    ASSERT_FALSE(r) << *r;
    // An expected error that ends in a quote is matched as a prefix, so the actual message may go
    // on after the quoted value. Any other expected error must match exactly.
    if (GetParam().error.ends_with("'")) EXPECT_TRUE(r.error().starts_with(GetParam().error)) << r.error();
    else EXPECT_EQ(r.error(), GetParam().error);
    // The working folder is still empty, so no relative folder was created.
    EXPECT_TRUE(fs::is_empty(cwd.path()));
}

// Windows-style system locations get the system-directory answer with any drive letter, in any
// case and with either separator. A .. component is refused as traversal. An id holding a slash,
// backslash or colon is refused. DuplicateId hits the taken id in the registry written by the
// test.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScaffoldRefusal,
    testing::Values(RefusalCase{"WindowsTemp", "C:\\Windows\\Temp\\p", "p", system_dirs},
                    RefusalCase{"LowerCaseOtherDrive", "d:/windows/p", "p", system_dirs},
                    RefusalCase{"ProgramFilesX86", "C:\\Program Files (x86)\\p", "p", system_dirs},
                    RefusalCase{"ProgramFilesLower", "c:/program files/x", "p", system_dirs},
                    RefusalCase{"WindowsAppsPrefix", "C:\\WindowsApps\\p", "p", system_dirs},
                    RefusalCase{"NoDrive", "\\Windows\\p", "p", system_dirs},
                    RefusalCase{"ParentComponent", "C:\\Users\\u\\work\\..\\p", "p",
                                "Invalid directory: path traversal not allowed"},
                    RefusalCase{"ParentComponentSlash", "w/../p", "p", "Invalid directory: path traversal not allowed"},
                    RefusalCase{"IdWithSlash", "p", "a/b", "scaffold_project: invalid project ID 'a/b'"},
                    RefusalCase{"IdWithBackslash", "p", "a\\b", "scaffold_project: invalid project ID 'a\\b'"},
                    RefusalCase{"IdWithColon", "p", "c:x", "scaffold_project: invalid project ID 'c:x'"},
                    RefusalCase{"DuplicateId", "p", "taken", "scaffold_project: project with ID 'taken' already exists"}),
    [](const auto& info) { return std::string(info.param.name); });

// Where a typed directory lands: "~" is the home folder, a full path stays as it is, and any
// other relative path is refused rather than taken from the folder the program was started in.
struct PlaceCase {
    const char* name;
    std::string directory;
    // Where the project lands, with "{home}" and "{work}" to fill in; empty: refused with `error`.
    std::string lands;
    // The expected refusal, used only when lands is empty.
    std::string error = "";
    // When false, HOME is set empty so ~ cannot be resolved.
    bool has_home = true;
};

void PrintTo(const PlaceCase& c, std::ostream* os) {
    *os << c.name;
}

// The answer to a directory that is not a full path here.
std::string relative(const std::string& directory) {
    // The refusal for a relative path, which quotes the directory exactly as typed.
    return "scaffold_project: directory '" + directory +
           "' is relative; give a full path or one that begins with ~/";
}

class ScaffoldPlace : public testing::TestWithParam<PlaceCase> {};

TEST_P(ScaffoldPlace, LandsInAFullPathOrIsRefused) {
    const PlaceCase& c = GetParam();
    // The program's data folder, kept apart from the user's home so the home can be checked for
    // emptiness.
    ScratchHome data;
    TempDir user_home;
    TempDir work;
    InTempCwd cwd;
    // HOME ends in a slash. The expected results show the slash dropped, so ~ gives the folder
    // itself.
    EnvGuard home("HOME", c.has_home ? user_home.path().string() + "/" : "");
    data.write("projects.json", empty_registry);
    // Replaces the first {home} and the first {work} in the text with the real folders; each key
    // appears at most once in the cases.
    auto fill = [&](std::string text) {
        for (auto [key, value] :
             {std::pair<std::string, std::string>{"{home}", user_home.path().string()},
              {"{work}", work.path().string()}})
            if (auto at = text.find(key); at != std::string::npos)
                text.replace(at, key.size(), value);
        return text;
    };
    auto r = call("scaffold_project", args("N", "n", fill(c.directory), ""));
    // Checked for every case, successes included: nothing is placed relative to the working
    // folder.
    EXPECT_TRUE(fs::is_empty(cwd.path()));
    if (c.lands.empty()) {
        ASSERT_FALSE(r) << *r;
        EXPECT_EQ(r.error(), c.error);
        // A refusal leaves the registry and the home folder untouched.
        EXPECT_EQ(data.read("projects.json"), empty_registry);
        EXPECT_TRUE(fs::is_empty(user_home.path()));
        return;
    }
    const std::string dir = fill(c.lands);
    ASSERT_TRUE(r) << r.error();
    // The answer is a JSON string naming the resolved folder.
    EXPECT_EQ(*r, "\"Scaffolded project 'N' at " + dir + "\"");
    EXPECT_TRUE(fs::exists(dir + "/CLAUDE.md"));
    EXPECT_EQ(data.read("projects.json"), registered(dir, "N", "n", "N", ""));
}

// ~ alone is the home folder and ~/a is a folder inside it. Anything that does not start with / or
// ~/ is refused as relative, including drive and share forms and ~name for another user. The last
// case turns HOME off.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScaffoldPlace,
    testing::Values(PlaceCase{"Tilde", "~", "{home}"}, PlaceCase{"TildeSlash", "~/a", "{home}/a"},
                    PlaceCase{"Full", "{work}/p", "{work}/p"},
                    // Named like a system folder, but not one.
                    PlaceCase{"LikeASystemFolder", "{work}/usr/Windows", "{work}/usr/Windows"},
                    PlaceCase{"Relative", "a/b", "", relative("a/b")},
                    PlaceCase{"DotSlash", "./a", "", relative("./a")},
                    // Looks like a system folder, but is only a name in the working folder.
                    PlaceCase{"BareName", "Windows", "", relative("Windows")},
                    PlaceCase{"DriveRelative", "C:p", "", relative("C:p")},
                    // Full paths of another platform are relative here; so is a name that
                    // only looks like a system folder there.
                    PlaceCase{"DrivePath", "C:\\Users\\me\\p", "", relative("C:\\Users\\me\\p")},
                    PlaceCase{"DrivePathSlash", "C:/Users/me/p", "", relative("C:/Users/me/p")},
                    PlaceCase{"Share", "\\\\server\\share\\p", "", relative("\\\\server\\share\\p")},
                    PlaceCase{"Verbatim", "\\\\?\\C:\\Windows\\p", "", relative("\\\\?\\C:\\Windows\\p")},
                    PlaceCase{"Backslash", "\\x", "", relative("\\x")},
                    PlaceCase{"ProgramFiles", "Program Files/p", "", relative("Program Files/p")},
                    PlaceCase{"UsersWindows", "C:\\Users\\Windows", "", relative("C:\\Users\\Windows")},
                    PlaceCase{"NoDriveProgramFiles", "\\Program Files\\x", "",
                              relative("\\Program Files\\x")},
                    PlaceCase{"OtherUsersHome", "~bob/a", "", relative("~bob/a")},
                    PlaceCase{
                        "NoHome", "~/a", "",
                        "scaffold_project: cannot resolve '~/a': cannot determine home directory",
                        false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// This system's own folders, whatever way the path is written, and the folders beside them.
struct SystemFolderCase {
    // The path as written.
    std::string path;
    // Whether is_system_folder should report the path as a system folder.
    bool system;
};

void PrintTo(const SystemFolderCase& c, std::ostream* os) { *os << c.path; }

class SystemFolder : public testing::TestWithParam<SystemFolderCase> {};

TEST_P(SystemFolder, RootAndTheSystemsFoldersAreRefused) {
    // Calls is_system_folder directly on each spelling.
    EXPECT_EQ(is_system_folder(GetParam().path), GetParam().system);
}

// Root and the listed top-level folders are matched however they are written, with doubled slashes
// and . components collapsed. The match is on the whole first component and is case-sensitive, so
// /usrx, /etc.d, /.etc and /Usr pass. Folders such as /srv, /opt, /var and /tmp are allowed.
INSTANTIATE_TEST_SUITE_P(
    Cases, SystemFolder,
    testing::Values(SystemFolderCase{"/", true}, SystemFolderCase{"//", true},
                    SystemFolderCase{"/./", true}, SystemFolderCase{"/.", true},
                    SystemFolderCase{"/bin", true}, SystemFolderCase{"/boot/p", true},
                    SystemFolderCase{"/dev/shm/p", true}, SystemFolderCase{"/etc/", true},
                    SystemFolderCase{"/lib/p", true}, SystemFolderCase{"/lib32/p", true},
                    SystemFolderCase{"/lib64/p", true}, SystemFolderCase{"/libx32/p", true},
                    SystemFolderCase{"/proc/1/p", true}, SystemFolderCase{"/sbin/p", true},
                    SystemFolderCase{"/sys/p", true}, SystemFolderCase{"/usr/local/p", true},
                    SystemFolderCase{"//usr/./lib", true}, SystemFolderCase{"/./etc//p", true},
                    SystemFolderCase{"/srv/p", false}, SystemFolderCase{"/opt/p", false},
                    SystemFolderCase{"/var/lib/p", false}, SystemFolderCase{"/tmp/p", false},
                    SystemFolderCase{"/home/me/usr", false}, SystemFolderCase{"/usrx/p", false},
                    SystemFolderCase{"/etc.d/p", false}, SystemFolderCase{"/.etc/p", false},
                    SystemFolderCase{"/Usr/p", false}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores and must be unique, so every
        // other character becomes _ and the index is appended: / gives _0 and // gives __1.
        std::string name;
        for (char c : info.param.path) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name + "_" + std::to_string(info.index);
    });

// The refusal through the command, run by a user who could not write there anyway (as root the
// command runs as nobody), so that a missing refusal cannot touch the system.
std::pair<int, std::string> invoke_unprivileged(const std::string& command, const std::string& args) {
    // The separate invoke binary from the build tree, run as its own process.
    const std::string exe = (fs::path(BRAMM_BINARY_DIR) / "bin" / "bramm-invoke").string();
    int out[2];
    // Both ends are close-on-exec. The dup2 copy made for stdout does not keep that flag, so only
    // standard output reaches the executed program.
    if (::pipe2(out, O_CLOEXEC) != 0) return {-1, "pipe failed"};
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only a root run drops rights. setgroups and setgid come before setuid because the
        // process may no longer change them afterwards, and the final geteuid check confirms the
        // drop. A failure here ends the child with 99 and a failed exec ends it with 98, so
        // neither can be mistaken for the command's status 1.
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 ||
                                 ::setuid(65534) != 0 || ::geteuid() == 0))
            ::_exit(99);
        ::dup2(out[1], 1);
        ::execl(exe.c_str(), exe.c_str(), command.c_str(), args.c_str(), static_cast<char*>(nullptr));
        ::_exit(98);
    }
    ::close(out[1]);
    std::string text;
    char buf[4096];
    // Reads until end of file, which comes when the child's stdout closes; this relies on the
    // parent having closed its own write end just before.
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    while (text.ends_with('\n')) text.pop_back();
    // Trailing newlines are stripped from the answer; a child that did not exit normally reports
    // -1.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
}

class ScaffoldIntoSystemFolder : public testing::TestWithParam<std::string> {};

TEST_P(ScaffoldIntoSystemFolder, IsRefusedBeforeAnythingIsCreated) {
    ScratchHome home;
    home.write("projects.json", empty_registry);
    // The unprivileged command reads the registry as the user's own program would.
    fs::permissions(home.dir(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    const fs::path dir = GetParam();
    // Records whether the targets were there already, so their absence is only checked where it
    // proves something.
    const bool existed = fs::exists(dir / "CLAUDE.md") || fs::exists(dir / ".vennok");
    auto [status, answer] = invoke_unprivileged("scaffold_project", args("N", "n", GetParam(), ""));
    // Status 1 is the command's refusal, distinct from the child's 99 and 98.
    EXPECT_EQ(status, 1) << answer;
    EXPECT_EQ(answer, system_dirs);
    if (!existed) {
        EXPECT_FALSE(fs::exists(dir / "CLAUDE.md"));
        EXPECT_FALSE(fs::exists(dir / ".vennok"));
    }
    EXPECT_EQ(home.read("projects.json"), empty_registry);
}

// Root itself, a folder under /usr, and one under /etc spelled with a doubled slash and a .
// component.
INSTANTIATE_TEST_SUITE_P(Cases, ScaffoldIntoSystemFolder,
                         testing::Values("/", "/usr/tavrickbramm-p", "//etc/./tavrickbramm-p"),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

} // namespace
