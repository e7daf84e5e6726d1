// export_project and import_project through the dispatcher, with a recording engine that shows
// what the script was given, and end to end with the stand-in engines of tools/engines.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "commands/registry_lock.hpp"
#include "support/scratch.hpp"

namespace bramm {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::call;
using test::call_json;
using test::EnvGuard;
using test::slurp;
using test::ScratchHome;
using test::TempDir;

// The recording script under the source tree. The EngineCommands fixture points both engine
// variables at it.
const fs::path recording_engine =
    fs::path(BRAMM_SOURCE_DIR) / "tests/commands/fixtures/engines/recording-engine.sh";

// Encodes a text as a JSON string literal, the form a successful command answer takes. For
// example, /o/a becomes "/o/a" with the quotes.
std::string json_text(const std::string& text) { return json::write_compact(json::Value(text)); }

// Whether the registry lock can be taken within a few seconds (a lock left held would hang).
bool lock_is_free() {
    // The promise is shared with the thread so it stays alive if the wait below times out and this
    // function returns first.
    auto taken = std::make_shared<std::promise<void>>();
    auto answer = taken->get_future();
    // The thread is detached, so a lock that is never released leaves only that thread blocked,
    // and the 5 s wait turns this into false. When the lock is taken, the guard is released as the
    // lambda ends.
    std::thread([taken] {
        auto guard = projects_json_mutex().lock();
        taken->set_value();
    }).detach();
    return answer.wait_for(5s) == std::future_status::ready;
}

// A registry holding the entries given as JSON texts.
std::string registry_with(const std::vector<std::string>& entries) {
    // Joins the entries with commas and no leading comma, so an empty list gives "projects":[].
    std::string list;
    for (const auto& e : entries) list += (list.empty() ? "" : ",") + e;
    return R"({"defaults":{"newProjectBase":"/p","templatePath":"/t"},"projects":[)" + list + "]}";
}

// The id and directory are JSON-encoded, so ids such as a;b or x/../y still produce valid JSON.
std::string entry(const std::string& id, const std::string& directory = "/work/demo") {
    return R"({"id":)" + json_text(id) + R"(,"name":"Demo","directory":)" + json_text(directory) +
           R"(,"claudeMd":"","description":"","progressFile":""})";
}

// A data directory, both engines replaced by the recording engine, and its log.
class EngineCommands : public ::testing::Test {
  protected:
    ScratchHome home;
    TempDir scratch;
    // Members are initialised in declaration order, so scratch exists before args_log is built
    // from its path.
    fs::path args_log = scratch.path() / "args";
    // Both engines run the recording script, whose log engine_args reads back.
    EnvGuard export_script{"BRAMM_EXPORT_SCRIPT", recording_engine.string()};
    EnvGuard import_script{"BRAMM_IMPORT_SCRIPT", recording_engine.string()};
    EnvGuard log{"ENGINE_ARGS_LOG", args_log.string()};
    // Output, error text, exit code, wait file and BRAMM_BASH start unset. Each test sets only
    // what it needs, and values from the outer environment cannot leak in.
    EnvGuard out{"ENGINE_STDOUT", std::nullopt};
    EnvGuard err{"ENGINE_STDERR", std::nullopt};
    EnvGuard code{"ENGINE_EXIT", std::nullopt};
    EnvGuard wait{"ENGINE_WAIT_FOR", std::nullopt};
    EnvGuard bash{"BRAMM_BASH", std::nullopt};

    // The arguments the engine was given, or none when it did not run.
    std::optional<std::vector<std::string>> engine_args() const {
        // A missing log means the engine never ran. Otherwise each line read becomes one argument.
        if (!fs::exists(args_log)) return std::nullopt;
        std::vector<std::string> lines;
        std::istringstream in(slurp(args_log));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
};

// ---------------------------------------------------------------------------------------------
// export_project: the tests before the engine, in their order.

struct RefusalCase {
    std::string name;
    std::optional<std::string> registry; // projects.json, or none
    std::string args;                    // the call's arguments
    std::string expected;                // the error text
    friend void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }
};

class ExportRefusal : public EngineCommands, public ::testing::WithParamInterface<RefusalCase> {};

// The cases follow the order of the checks: blank id before blank out dir, then the id's
// characters, then reading, parsing and looking up the registry. Each must fail before the engine
// writes its log.
TEST_P(ExportRefusal, FailsBeforeTheEngineRuns) {
    const auto& c = GetParam();
    if (c.registry) home.write("projects.json", *c.registry);
    auto result = call("export_project", c.args);
    ASSERT_FALSE(result) << *result;
    EXPECT_EQ(result.error(), c.expected);
    EXPECT_EQ(engine_args(), std::nullopt);
}

// Besides demo, the registry lists the ids a;b and x/../y. Their refusals prove that the character
// and parent-component checks run even for registered ids.
const std::string demo_registry = registry_with({entry("demo"), entry("a;b"), entry("x/../y")});

INSTANTIATE_TEST_SUITE_P(
    Export, ExportRefusal,
    ::testing::Values(
        RefusalCase{"blank_id_before_out_dir", demo_registry,
                    R"({"projectId":" \t ","outDir":"","withSessions":false})",
                    "export_project: project_id is required"},
        RefusalCase{"blank_out_dir", demo_registry,
                    R"({"projectId":"demo","outDir":"  ","withSessions":false})",
                    "export_project: out_dir is required"},
        RefusalCase{"metacharacter_even_when_registered", demo_registry,
                    R"({"projectId":"a;b","outDir":"/out","withSessions":false})",
                    "export_project: project_id contains invalid characters"},
        RefusalCase{"parent_component_even_when_registered", demo_registry,
                    R"({"projectId":"x/../y","outDir":"/out","withSessions":false})",
                    "export_project: project_id contains path traversal"},
        RefusalCase{"backslash_parent_component", demo_registry,
                    R"({"projectId":"..\\up","outDir":"/out","withSessions":false})",
                    "export_project: project_id contains path traversal"},
        RefusalCase{"no_registry", std::nullopt,
                    R"({"projectId":"demo","outDir":"/out","withSessions":false})",
                    "export_project: failed to read projects.json: No such file or directory "
                    "(os error 2)"},
        RefusalCase{"empty_registry", "",
                    R"({"projectId":"demo","outDir":"/out","withSessions":false})",
                    "export_project: failed to parse projects.json: EOF while parsing a value at "
                    "line 1 column 0"},
        RefusalCase{"other_letter_case", demo_registry,
                    R"({"projectId":"Demo","outDir":"/out","withSessions":false})",
                    "export_project: project 'Demo' not found in projects.json"},
        RefusalCase{"id_with_blanks_is_not_trimmed", demo_registry,
                    R"({"projectId":" demo","outDir":"/out","withSessions":false})",
                    "export_project: project ' demo' not found in projects.json"},
        RefusalCase{"projects_not_a_list", R"({"projects":{"id":"demo"}})",
                    R"({"projectId":"demo","outDir":"/out","withSessions":false})",
                    "export_project: project 'demo' not found in projects.json"}),
    [](const auto& info) { return info.param.name; });

// An entry holding only an id is enough to be found. The engine's trailing newline is trimmed from
// the archive path in the answer.
TEST_F(EngineCommands, ExportFindsAnEntryThatIsNotAWellFormedProject) {
    home.write("projects.json", R"({"projects":[{"id":"demo"}]})");
    EnvGuard printed("ENGINE_STDOUT", "/out/demo.tar.gz\n");
    auto result = call("export_project", R"({"projectId":"demo","outDir":"/out","withSessions":false})");
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(*result, json_text("/out/demo.tar.gz"));
}

// With BRAMM_HOME unset and HOME empty there is no data directory. The lock check shows this early
// failure leaves the registry lock free.
TEST_F(EngineCommands, ExportWithoutAHomeFolder) {
    EnvGuard no_data("BRAMM_HOME", std::nullopt);
    EnvGuard no_home("HOME", "");
    auto result = call("export_project", R"({"projectId":"demo","outDir":"/o","withSessions":false})");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "export_project: cannot determine home directory (set BRAMM_HOME)");
    EXPECT_TRUE(lock_is_free());
}

// Without BRAMM_EXPORT_SCRIPT, the script is looked for in the data directory's scripts folder,
// and the error names that exact path.
TEST_F(EngineCommands, ExportNeedsItsScript) {
    home.write("projects.json", demo_registry);
    {
        EnvGuard unset("BRAMM_EXPORT_SCRIPT", std::nullopt);
        auto result = call("export_project", R"({"projectId":"demo","outDir":"/o","withSessions":true})");
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(),
                  "export_project: engine script not found at '" +
                      (home.dir() / "scripts/bramm-export.sh").string() +
                      "'. Run install.sh to stage the TavrickBRAMM engines into "
                      "$BRAMM_HOME/scripts/ (or set BRAMM_EXPORT_SCRIPT to its full path).");
    }
    // A variable that points at a folder gives a separate not-a-file error.
    EnvGuard dir("BRAMM_EXPORT_SCRIPT", scratch.path().string());
    auto result = call("export_project", R"({"projectId":"demo","outDir":"/o","withSessions":true})");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "export_project: BRAMM_EXPORT_SCRIPT points to '" +
                                  scratch.path().string() + "' which is not a file");
}

TEST_F(EngineCommands, StagedExportScriptIsFoundInTheDataDirectory) {
    home.write("projects.json", demo_registry);
    // The staged script prints staged: followed by its second argument. With the arguments
    // --project demo, $2 is demo, giving staged:demo.
    home.write("scripts/bramm-export.sh", "echo staged:$2\n");
    EnvGuard unset("BRAMM_EXPORT_SCRIPT", std::nullopt);
    auto result = call("export_project", R"({"projectId":"demo","outDir":"/o","withSessions":false})");
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(*result, json_text("staged:demo"));
}

// ---------------------------------------------------------------------------------------------
// export_project: the engine's command line and what its output becomes.

struct ExportRunCase {
    std::string name;
    std::string args;
    std::vector<std::string> engine_args;
    std::string stdout_text; // printf %b
    std::string stderr_text;
    // The exit code is kept as text because it goes into ENGINE_EXIT unchanged.
    std::string exit_code;
    // ok decides whether expected is compared with the answer or with the error text.
    bool ok;
    std::string expected; // the archive path, or the error after "export_project: "
    friend void PrintTo(const ExportRunCase& c, std::ostream* os) { *os << c.name; }
};

class ExportRun : public EngineCommands, public ::testing::WithParamInterface<ExportRunCase> {};

// Each case checks both sides: the exact arguments the engine received, and how its stdout, stderr
// and exit code become the answer.
TEST_P(ExportRun, PassesTheArgumentsAndReadsTheArchivePath) {
    const auto& c = GetParam();
    home.write("projects.json", demo_registry);
    EnvGuard printed("ENGINE_STDOUT", c.stdout_text);
    EnvGuard complained("ENGINE_STDERR", c.stderr_text);
    EnvGuard exited("ENGINE_EXIT", c.exit_code);
    auto result = call("export_project", c.args);
    EXPECT_EQ(engine_args(), c.engine_args);
    if (c.ok) {
        ASSERT_TRUE(result) << result.error();
        EXPECT_EQ(*result, json_text(c.expected));
    } else {
        ASSERT_FALSE(result) << *result;
        std::string expected = c.expected;
        // "{script}" is 8 characters long. It is replaced with the engine path because failure
        // texts name the script that ran.
        if (auto at = expected.find("{script}"); at != std::string::npos)
            expected.replace(at, 8, recording_engine.string());
        EXPECT_EQ(result.error(), "export_project: " + expected);
    }
}

// outDir is passed untrimmed, and --with-sessions is added only when withSessions is true. The
// archive path is the last non-blank stdout line with blanks and \r removed, so "packing...\n
// /o/demo 1.tar.gz \r\n\n \t\n" yields /o/demo 1.tar.gz. Blank output is an error even on exit 0.
// A nonzero exit reports the script, the code and the trimmed stderr after an em dash, ignoring
// stdout.
INSTANTIATE_TEST_SUITE_P(
    Export, ExportRun,
    ::testing::Values(
        ExportRunCase{"without_sessions",
                      R"({"projectId":"demo","outDir":"/tmp/out","withSessions":false})",
                      {"--project", "demo", "--out", "/tmp/out"},
                      "/tmp/out/demo.tar.gz\n", "", "0", true, "/tmp/out/demo.tar.gz"},
        ExportRunCase{"with_sessions_and_an_untrimmed_out_dir",
                      R"({"projectId":"demo","outDir":" /my out ","withSessions":true})",
                      {"--project", "demo", "--out", " /my out ", "--with-sessions"},
                      "/my out/demo.tar.gz", "", "0", true, "/my out/demo.tar.gz"},
        ExportRunCase{"last_line_with_text_trimmed",
                      R"({"projectId":"demo","outDir":"/o","withSessions":false})",
                      {"--project", "demo", "--out", "/o"},
                      "packing...\n  /o/demo 1.tar.gz \r\n\n \t\n", "", "0", true,
                      "/o/demo 1.tar.gz"},
        ExportRunCase{"no_output_at_all",
                      R"({"projectId":"demo","outDir":"/o","withSessions":false})",
                      {"--project", "demo", "--out", "/o"}, "", "warning only\n", "0", false,
                      "engine succeeded but produced no archive path. Output:\n"},
        ExportRunCase{"blank_output",
                      R"({"projectId":"demo","outDir":"/o","withSessions":false})",
                      {"--project", "demo", "--out", "/o"}, "\n  \r\n\t\n", "", "0", false,
                      "engine succeeded but produced no archive path. Output:\n"},
        ExportRunCase{"engine_failure_with_its_reason",
                      R"({"projectId":"demo","outDir":"/o","withSessions":false})",
                      {"--project", "demo", "--out", "/o"}, "half done\n",
                      "  disk full\n", "3", false, "{script} exited with 3 \u2014 disk full"}),
    [](const auto& info) { return info.param.name; });

// A lock check follows each failure, at read, parse, lookup and after the engine ran, so every
// return path must have released the registry lock.
TEST_F(EngineCommands, ExportReleasesTheLockOnEveryWayOut) {
    auto args = R"({"projectId":"demo","outDir":"/o","withSessions":false})";
    EXPECT_FALSE(call("export_project", args)); // no registry
    EXPECT_TRUE(lock_is_free());
    // "{" is truncated JSON, which gives a parse failure.
    home.write("projects.json", "{");
    EXPECT_FALSE(call("export_project", args)); // not JSON
    EXPECT_TRUE(lock_is_free());
    home.write("projects.json", registry_with({}));
    EXPECT_FALSE(call("export_project", args)); // not listed
    EXPECT_TRUE(lock_is_free());
    home.write("projects.json", demo_registry);
    EnvGuard exited("ENGINE_EXIT", "1");
    EXPECT_FALSE(call("export_project", args)); // the engine failed
    EXPECT_TRUE(lock_is_free());
}

TEST_F(EngineCommands, ExportDoesNotHoldTheLockWhileTheEngineRuns) {
    home.write("projects.json", demo_registry);
    // The engine blocks until the go file exists, which keeps it running while the lock is probed.
    auto go = scratch.path() / "go";
    EnvGuard waits("ENGINE_WAIT_FOR", go.string());
    EnvGuard printed("ENGINE_STDOUT", "/o/demo.tar.gz\n");
    // The export runs on another thread because it cannot return until the go file is created
    // below.
    auto exported = std::async(std::launch::async, [] {
        return call("export_project", R"({"projectId":"demo","outDir":"/o","withSessions":false})");
    });
    // Polls up to 500 times at 10 ms, about 5 s, for the argument log, which appears once the
    // engine has started.
    for (int i = 0; i < 500 && !fs::exists(args_log); ++i) std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(fs::exists(args_log)) << "the engine did not start";

    // The engine is running now; a writer of the registry must get the lock meanwhile.
    bool free = lock_is_free();
    // go is written whatever the probe found, so the export always completes and get() below
    // cannot hang.
    std::ofstream(go) << "";
    EXPECT_TRUE(free);
    auto result = exported.get();
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(*result, json_text("/o/demo.tar.gz"));
}

// A writer of this process that keeps the registry's turn (stuck on a hung mount, say) makes the
// export give up after the writers' own bound, with a text naming what it waited for, and the
// engine never starts.
TEST_F(EngineCommands, ExportGivesUpWhenTheRegistryStaysTaken) {
    home.write("projects.json", demo_registry);
    // The test holds the registry mutex itself, inside an optional so it can be released early
    // with reset.
    auto held = std::make_optional(projects_json_mutex().lock());
    const auto asked = std::chrono::steady_clock::now();
    auto exported = std::async(std::launch::async, [] {
        return call("export_project", R"({"projectId":"demo","outDir":"/o","withSessions":false})");
    });
    // The export gets the writers' bound plus 5 s of slack to answer.
    const bool answered = exported.wait_for(data_file_lock_wait + 5s) == std::future_status::ready;
    const auto took = std::chrono::steady_clock::now() - asked;
    // Never hang the suite: once the turn is given back, an export that still waits goes on.
    held.reset();
    ASSERT_TRUE(answered) << "no answer within " << (data_file_lock_wait + 5s).count()
                          << " s while the registry was taken";
    auto result = exported.get();
    ASSERT_FALSE(result) << *result;
    EXPECT_EQ(result.error(), "export_project: timed out after " +
                                  std::to_string(data_file_lock_wait.count()) +
                                  " s waiting for this process's turn at projects.json, held by "
                                  "another writer; nothing was exported");
    // took must reach at least the bound less 100 ms, which shows the export waited out the bound
    // rather than failing at once.
    EXPECT_GE(took, data_file_lock_wait - 100ms);
    EXPECT_FALSE(engine_args()) << "the engine ran";
    EXPECT_TRUE(lock_is_free());
}

// ---------------------------------------------------------------------------------------------
// import_project

TEST_F(EngineCommands, ImportRefusesMissingAndTraversingArgumentsBeforeLookingForTheScript) {
    EnvGuard none("BRAMM_IMPORT_SCRIPT", std::nullopt); // a lookup would fail differently
    // Whitespace-only counts as missing, archivePath is checked before destDirectory, and a ..
    // component in destDirectory is refused whether it is separated by / or \.
    struct {
        const char* args;
        const char* expected;
    } cases[] = {
        {R"({"archivePath":"  ","destDirectory":""})", "import_project: archive_path is required"},
        {R"({"archivePath":"/a.tar.gz","destDirectory":"\t"})",
         "import_project: dest_directory is required"},
        {R"({"archivePath":"/a.tar.gz","destDirectory":"/home/u/../etc"})",
         "import_project: dest_directory contains path traversal"},
        {R"({"archivePath":"/a.tar.gz","destDirectory":"..\\up"})",
         "import_project: dest_directory contains path traversal"},
    };
    for (const auto& c : cases) {
        auto result = call("import_project", c.args);
        ASSERT_FALSE(result) << c.args;
        EXPECT_EQ(result.error(), c.expected) << c.args;
    }
    // The engine must not have run for any case.
    EXPECT_EQ(engine_args(), std::nullopt);
}

struct ImportArgsCase {
    std::string name;
    std::string args;
    std::vector<std::string> engine_args;
    friend void PrintTo(const ImportArgsCase& c, std::ostream* os) { *os << c.name; }
};

class ImportArgs : public EngineCommands, public ::testing::WithParamInterface<ImportArgsCase> {};

// The engine prints one line surrounded by blank lines, and the answer is that line trimmed. The
// argument vector shows how optional keys become flags.
TEST_P(ImportArgs, BuildsTheEngineCommandLine) {
    EnvGuard printed("ENGINE_STDOUT", "\n  Imported demo\n\n");
    auto result = call("import_project", GetParam().args);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(*result, json_text("Imported demo"));
    EXPECT_EQ(engine_args(), GetParam().engine_args);
}

// Optional keys map, in a fixed order, to --home, --bramm-home and --project-root. Each flag is
// added only when its key is present, non-null and not blank, and the value is passed untrimmed.
// --yes always comes last. A parent component in archivePath is passed on, unlike in
// destDirectory.
INSTANTIATE_TEST_SUITE_P(
    Import, ImportArgs,
    ::testing::Values(
        ImportArgsCase{"only_the_required_ones", R"({"archivePath":"/a.tgz","destDirectory":"/d"})",
                       {"--archive", "/a.tgz", "--dest", "/d", "--yes"}},
        ImportArgsCase{"absent_empty_and_set",
                       R"({"archivePath":"/a.tgz","destDirectory":"/d","newBrammHome":"",
                           "newProjectRoot":"/root"})",
                       {"--archive", "/a.tgz", "--dest", "/d", "--project-root", "/root", "--yes"}},
        ImportArgsCase{"all_three_untrimmed_in_order",
                       R"({"archivePath":" /a b.tgz","destDirectory":"/d ","newHome":" /h",
                           "newBrammHome":"/b ","newProjectRoot":"/r"})",
                       {"--archive", " /a b.tgz", "--dest", "/d ", "--home", " /h",
                        "--bramm-home", "/b ", "--project-root", "/r", "--yes"}},
        ImportArgsCase{"null_and_blank_values_add_nothing",
                       R"({"archivePath":"/a.tgz","destDirectory":"/d","newHome":null,
                           "newBrammHome":"   ","newProjectRoot":null})",
                       {"--archive", "/a.tgz", "--dest", "/d", "--yes"}},
        ImportArgsCase{"archive_with_parent_component_is_passed_on",
                       R"({"archivePath":"../bundles/a.tgz","destDirectory":"/d"})",
                       {"--archive", "../bundles/a.tgz", "--dest", "/d", "--yes"}}),
    [](const auto& info) { return info.param.name; });

// The engine's stderr is trimmed and placed after the script path, the exit code and an em dash.
TEST_F(EngineCommands, ImportReportsTheEnginesReason) {
    EnvGuard complained("ENGINE_STDERR", "bramm-import: bundle is damaged\n");
    EnvGuard exited("ENGINE_EXIT", "2");
    auto result = call("import_project", R"({"archivePath":"/a.tgz","destDirectory":"/d"})");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "import_project: " + recording_engine.string() +
                                  " exited with 2 \u2014 bramm-import: bundle is damaged");
}

// Same lookup as for export, in the data directory's scripts folder with the import script's name.
TEST_F(EngineCommands, ImportNeedsItsScript) {
    EnvGuard unset("BRAMM_IMPORT_SCRIPT", std::nullopt);
    auto result = call("import_project", R"({"archivePath":"/a.tgz","destDirectory":"/d"})");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(),
              "import_project: engine script not found at '" +
                  (home.dir() / "scripts/bramm-import.sh").string() +
                  "'. Run install.sh to stage the TavrickBRAMM engines into $BRAMM_HOME/scripts/ "
                  "(or set BRAMM_IMPORT_SCRIPT to its full path).");
}

} // namespace
} // namespace bramm

// ---------------------------------------------------------------------------------------------
// End to end with the stand-in engines: a project goes out as a bundle and comes back in
// another place, registered in another data directory.

namespace bramm {
namespace {

// Folder of the engine scripts under the source tree, used by the round-trip tests.
const fs::path engines = fs::path(BRAMM_SOURCE_DIR) / "tools/engines";

// std::system runs the shell's command -v. A zero status means jq is on PATH.
bool have_jq() { return std::system("command -v jq >/dev/null 2>&1") == 0; }

// Each test starts with a project folder whose name contains a space, a registry listing that
// project, and one session transcript under projects/ in the data directory.
class EngineRoundTrip : public ::testing::Test {
  protected:
    ScratchHome home;
    TempDir work;
    EnvGuard export_script{"BRAMM_EXPORT_SCRIPT", (engines / "bramm-export.sh").string()};
    EnvGuard import_script{"BRAMM_IMPORT_SCRIPT", (engines / "bramm-import.sh").string()};
    EnvGuard bash{"BRAMM_BASH", std::nullopt};
    fs::path project = work.path() / "demo app";

    void SetUp() override {
        // Skipping in SetUp leaves the test body unrun when jq is absent.
        if (!have_jq()) GTEST_SKIP() << "the stand-in engines need jq";
        fs::create_directories(project / ".vennok/fragments");
        std::ofstream(project / "CLAUDE.md") << "# Demo\n";
        std::ofstream(project / "demo-DEVELOPMENT-PROGRESS.md") << "started\n";
        std::ofstream(project / ".vennok/manifest.json") << R"({"fragments":[]})";
        std::ofstream(project / ".vennok/fragments/a.md") << "fragment\n";
        json::Value entry = {{"id", "demo"},
                             {"name", "Demo"},
                             {"directory", project.string()},
                             {"claudeMd", (project / "CLAUDE.md").string()},
                             {"description", "a demo"},
                             {"progressFile", (project / "demo-DEVELOPMENT-PROGRESS.md").string()},
                             {"requireDocumentation", true},
                             {"tags", {"x"}}};
        json::Value registry = {
            {"defaults", {{"newProjectBase", "/p"}, {"templatePath", "/t"}}},
            {"projects", json::Value::array({entry})}};
        home.write("projects.json", json::write_pretty(registry));
        // The transcript folder is the project path with every / replaced by -. For example,
        // /tmp/x/demo app becomes -tmp-x-demo app, and the space is kept.
        std::string folder = project.string();
        std::replace(folder.begin(), folder.end(), '/', '-');
        home.write("projects/" + folder + "/s1.jsonl", "{\"cwd\":\"x\"}\n");
    }

    // Exports demo with sessions into work/bundles and unwraps the JSON string answer into the
    // archive path. A failed call's error is passed through unchanged.
    Result<std::string> export_demo() {
        json::Value args = {{"projectId", "demo"},
                            {"outDir", (work.path() / "bundles").string()},
                            {"withSessions", true}};
        auto answer = call("export_project", json::write_compact(args));
        if (!answer) return answer;
        return json::parse(*answer)->get<std::string>();
    }
};

// The archive name starts with bundles/demo-. Importing it into a fresh data directory, with
// newHome null, restores the files, registers the entry with its paths moved to dest, keeps the
// tags and counts the one transcript.
TEST_F(EngineRoundTrip, ExportedProjectIsImportedElsewhereAndRegistered) {
    auto archive = export_demo();
    ASSERT_TRUE(archive) << archive.error();
    EXPECT_TRUE(archive->starts_with((work.path() / "bundles/demo-").string())) << *archive;
    EXPECT_TRUE(fs::is_regular_file(*archive));

    TempDir other_home;
    auto dest = work.path() / "restored";
    json::Value args = {{"archivePath", *archive},
                        {"destDirectory", dest.string()},
                        {"newBrammHome", other_home.path().string()},
                        {"newHome", nullptr}};
    auto summary = call("import_project", json::write_compact(args));
    ASSERT_TRUE(summary) << summary.error();
    EXPECT_EQ(json::parse(*summary)->get<std::string>(),
              "Imported project 'demo' (Demo) into " + dest.string() + "\nRegistered in " +
                  (other_home.path() / "projects.json").string() + " with directory " +
                  dest.string() + "\nRestored 1 session transcript(s)");

    EXPECT_EQ(slurp(dest / "CLAUDE.md"), "# Demo\n");
    EXPECT_EQ(slurp(dest / ".vennok/fragments/a.md"), "fragment\n");
    auto registry = json::parse(slurp(other_home.path() / "projects.json"));
    ASSERT_TRUE(registry) << registry.error();
    ASSERT_EQ((*registry)["projects"].size(), 1u);
    const auto& imported = (*registry)["projects"][0];
    EXPECT_EQ(imported["id"], "demo");
    EXPECT_EQ(imported["directory"], dest.string());
    EXPECT_EQ(imported["claudeMd"], (dest / "CLAUDE.md").string());
    EXPECT_EQ(imported["progressFile"], (dest / "demo-DEVELOPMENT-PROGRESS.md").string());
    EXPECT_EQ(imported["tags"], json::Value::array({"x"}));

    // The origin's registry is left as it was.
    EXPECT_EQ((*json::parse(home.read("projects.json")))["projects"][0]["directory"],
              project.string());
}

// Without newBrammHome the import targets the original data directory, where demo is already
// registered. The engine exits with 1 and dest is never created.
TEST_F(EngineRoundTrip, EngineRefusalReachesTheCallerWithItsReason) {
    auto archive = export_demo();
    ASSERT_TRUE(archive) << archive.error();
    json::Value args = {{"archivePath", *archive},
                        {"destDirectory", (work.path() / "again").string()}};
    auto result = call("import_project", json::write_compact(args));
    ASSERT_FALSE(result) << *result;
    EXPECT_EQ(result.error(), "import_project: " + (engines / "bramm-import.sh").string() +
                                  " exited with 1 \u2014 bramm-import: project 'demo' is already "
                                  "registered in " +
                                  (home.dir() / "projects.json").string());
    EXPECT_FALSE(fs::exists(work.path() / "again"));
}

// With the project folder removed, the export engine exits with 1, and its stderr naming the
// missing folder reaches the caller.
TEST_F(EngineRoundTrip, ExportOfAProjectWhoseDirectoryIsGoneFails) {
    fs::remove_all(project);
    auto result = export_demo();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "export_project: " + (engines / "bramm-export.sh").string() +
                                  " exited with 1 \u2014 bramm-export: project directory '" +
                                  project.string() + "' does not exist");
}

// Scaffolds a project, exports it without sessions and imports it into another data directory. It
// then lists projects there with BRAMM_HOME switched, and the memory fragments read at the
// restored folder must equal those read at the source.
TEST(EngineScaffoldedRoundTrip, ScaffoldedProjectIsListedWithItsMemoryStoreAfterImport) {
    if (!have_jq()) GTEST_SKIP() << "the stand-in engines need jq";
    ScratchHome home;
    TempDir work;
    EnvGuard export_script("BRAMM_EXPORT_SCRIPT", (engines / "bramm-export.sh").string());
    EnvGuard import_script("BRAMM_IMPORT_SCRIPT", (engines / "bramm-import.sh").string());
    home.write("projects.json", R"({"defaults":{"newProjectBase":"/p","templatePath":"/t"},"projects":[]})");
    // The template's {{PROJECT_NAME}} placeholder is filled with the project name, which the
    // restored file's "# Web App" confirms.
    home.write("templates/CLAUDE.md.template", "# {{PROJECT_NAME}}\n");
    const auto source = work.path() / "src" / "web app";
    json::Value scaffold = {{"name", "Web App"}, {"id", "web-app"}, {"directory", source.string()},
                            {"description", "shop front"}};
    auto made = call("scaffold_project", json::write_compact(scaffold));
    ASSERT_TRUE(made) << made.error();
    auto before = call("get_memory_fragments",
                       json::write_compact(json::Value{{"projectDir", source.string()}}));
    ASSERT_TRUE(before) << before.error();
    ASSERT_NE(*before, "[]"); // scaffolding seeds the memory store

    json::Value out = {{"projectId", "web-app"}, {"outDir", (work.path() / "out").string()},
                       {"withSessions", false}};
    // call_json parses the answer, so *archive is the path itself and goes straight into the
    // import arguments.
    auto archive = call_json("export_project", json::write_compact(out));
    ASSERT_TRUE(archive) << archive.error();

    TempDir elsewhere; // another machine's data directory
    const auto dest = work.path() / "restored";
    json::Value in = {{"archivePath", *archive},
                      {"destDirectory", dest.string()},
                      {"newBrammHome", elsewhere.path().string()}};
    auto summary = call("import_project", json::write_compact(in));
    ASSERT_TRUE(summary) << summary.error();

    // Pointing BRAMM_HOME at the other data directory makes get_projects read the registry the
    // import wrote.
    EnvGuard there("BRAMM_HOME", elsewhere.path().string());
    auto registry = call_json("get_projects");
    ASSERT_TRUE(registry) << registry.error();
    ASSERT_EQ((*registry)["projects"].size(), 1u) << registry->dump();
    const auto& listed = (*registry)["projects"][0];
    EXPECT_EQ(listed["id"], "web-app");
    EXPECT_EQ(listed["name"], "Web App");
    EXPECT_EQ(listed["directory"], dest.string());
    EXPECT_EQ(listed["claudeMd"], (dest / "CLAUDE.md").string());
    EXPECT_EQ(slurp(dest / "CLAUDE.md"), "# Web App\n");

    auto after = call("get_memory_fragments",
                      json::write_compact(json::Value{{"projectDir", dest.string()}}));
    ASSERT_TRUE(after) << after.error();
    // Equal answer texts show the memory store travelled with the bundle.
    EXPECT_EQ(*after, *before);
}

} // namespace
} // namespace bramm
