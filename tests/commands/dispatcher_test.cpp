/*
 * Exercises the command dispatcher through call and invoke_handler. Argument decoding errors must
 * match exact texts, unknown names are reported without touching the responder, and a bytes
 * payload is refused when the first argument is read. In-place commands respond on the calling
 * thread before invoke_handler returns, task commands run on the TaskRuntime's workers, and every
 * accepted call is answered exactly once. A second parameterised suite puts NUL characters into
 * path-like arguments and checks that the refusal names the argument and that the scratch working
 * folder and data directory are left as they were.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "commands/dispatcher.hpp"
#include "commands/runtime.hpp"
#include "support/scratch.hpp"

using namespace bramm;
using namespace bramm::test;

namespace {

// One decoding failure. name becomes the test's suffix through the name generator at the end of
// the instantiation, command and args (JSON text) go to call, and error is the exact text expected
// back.
struct ArgCase {
    const char* name;
    const char* command;
    const char* args;
    const char* error;
};

class ArgumentErrors : public testing::TestWithParam<ArgCase> {};

// ScratchHome is set up before the call, so a command that got past decoding would touch only the
// scratch data directory. The streamed *r is evaluated only when the assertion fails, that is when
// r holds a value, so it shows the unexpected success.
TEST_P(ArgumentErrors, RejectWithTheExactText) {
    ScratchHome home;
    auto r = call(GetParam().command, GetParam().args);
    ASSERT_FALSE(r) << *r;
    EXPECT_EQ(r.error(), GetParam().error);
}

// The expected texts carry the decoding rules. Keys are camelCase, and days must be a JSON integer
// in the u32 range 0 to 4294967295, so 4294967296 is out. 3e1 is read as the float 30.0 and
// rejected like 30.5. Only the first bad argument is reported, and a payload that is not an object
// is treated as having no keys.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArgumentErrors,
    testing::Values(
        ArgCase{"MissingPath", "read_claude_md", "{}",
                "invalid args `path` for command `read_claude_md`: command read_claude_md missing required key path"},
        ArgCase{"DaysAsString", "set_retention_setting", R"({"days":"30"})",
                "invalid args `days` for command `set_retention_setting`: invalid type: string \"30\", expected u32"},
        ArgCase{"DaysNegative", "set_retention_setting", R"({"days":-1})",
                "invalid args `days` for command `set_retention_setting`: invalid value: integer `-1`, expected u32"},
        ArgCase{"DaysFraction", "set_retention_setting", R"({"days":30.5})",
                "invalid args `days` for command `set_retention_setting`: invalid type: floating point `30.5`, "
                "expected u32"},
        ArgCase{"DaysTooLarge", "set_retention_setting", R"({"days":4294967296})",
                "invalid args `days` for command `set_retention_setting`: invalid value: integer `4294967296`, "
                "expected u32"},
        ArgCase{"DaysExponent", "set_retention_setting", R"({"days":3e1})",
                "invalid args `days` for command `set_retention_setting`: invalid type: floating point `30.0`, "
                "expected u32"},
        ArgCase{"DaysNull", "set_retention_setting", R"({"days":null})",
                "invalid args `days` for command `set_retention_setting`: invalid type: null, expected u32"},
        ArgCase{"ValueMissing", "update_project_setting", R"({"id":"a","key":"name"})",
                "invalid args `value` for command `update_project_setting`: command update_project_setting missing "
                "required key value"},
        ArgCase{"BooleanAsNumber", "export_project", R"({"projectId":"p","outDir":"/tmp","withSessions":1})",
                "invalid args `withSessions` for command `export_project`: invalid type: integer `1`, expected a "
                "boolean"},
        ArgCase{"SnakeCaseKeyNotRead", "get_memory_fragments", R"({"project_dir":"/x"})",
                "invalid args `projectDir` for command `get_memory_fragments`: command get_memory_fragments missing "
                "required key projectDir"},
        ArgCase{"FirstBadArgumentOnly", "read_fragment", R"({"projectDir":5,"fragmentPath":6})",
                "invalid args `projectDir` for command `read_fragment`: invalid type: integer `5`, expected a string"},
        ArgCase{"PayloadNotAnObject", "toggle_widget", "[\"widget-bramm\"]",
                "invalid args `label` for command `toggle_widget`: command toggle_widget missing required key label"},
        ArgCase{"OptionalTextWrongKind", "launch_claude_session", R"({"mode":"new","projectId":7})",
                "invalid args `projectId` for command `launch_claude_session`: invalid type: integer `7`, expected "
                "a string"},
        ArgCase{"ImportOptionalWrongKind", "import_project",
                R"({"archivePath":"a","destDirectory":"b","newHome":false})",
                "invalid args `newHome` for command `import_project`: invalid type: boolean `false`, expected a "
                "string"}),
    [](const auto& info) { return std::string(info.param.name); });

// Names are matched exactly. A one-letter typo, other letter case, the empty string and a
// plugin-style name all give the same text with the name embedded verbatim, so the empty name
// yields "Command  not found" with two spaces.
TEST(Dispatcher, UnknownNamesAreNotFound) {
    for (const char* name : {"get_hook_statuss", "GET_HOOK_STATUS", "Get_hook_status", "", "plugin:window|hide"}) {
        auto r = call(name);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), "Command " + std::string(name) + " not found");
    }
}

// For an unknown name, invoke_handler returns false and never calls respond, so the not-found
// outcome is seen only through the return value.
TEST(Dispatcher, UnknownNameLeavesTheResponderUntouched) {
    bool answered = false;
    Call c;
    c.name = "nope";
    c.respond = [&](Result<std::string>) { answered = true; };
    EXPECT_FALSE(invoke_handler(std::move(c), test_runtime()));
    EXPECT_FALSE(answered);
}

// A raw-bytes payload is still accepted for dispatch, so invoke_handler returns true. The failure
// arrives through respond when the required key path is read.
TEST(Dispatcher, BytesPayloadIsRefusedByTheFirstReader) {
    std::promise<Result<std::string>> p;
    Call c;
    c.name = "read_claude_md";
    c.payload = BytesPayload{{1, 2, 3}};
    c.respond = [&](Result<std::string> r) { p.set_value(std::move(r)); };
    ASSERT_TRUE(invoke_handler(std::move(c), test_runtime()));
    // The promise is set inside respond, so get() waits until the answer arrives, whether it comes
    // from this thread or a worker.
    auto r = p.get_future().get();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "invalid args `path` for command `read_claude_md`: command read_claude_md expected a value "
                         "for key path but the IPC call used a bytes payload");
}

// The payload carries an unrelated key, and the command still succeeds. answered_on records the
// responding thread so it can be compared with the test's own thread.
TEST(Dispatcher, InPlaceCommandAnswersBeforeReturning) {
    ScratchHome home;
    bool answered = false;
    std::thread::id answered_on;
    Call c;
    c.name = "get_hook_status";
    c.payload = json::Value{{"ignored", "anything"}};
    c.respond = [&](Result<std::string> r) {
        EXPECT_TRUE(r);
        answered = true;
        answered_on = std::this_thread::get_id();
    };
    ASSERT_TRUE(invoke_handler(std::move(c), test_runtime()));
    // Both checks run after invoke_handler has returned, so passing proves the answer was given
    // synchronously on the calling thread.
    EXPECT_TRUE(answered);
    EXPECT_EQ(answered_on, std::this_thread::get_id());
}

// TaskRuntime(1) has a single worker. Blocking it on the gate means a task command can only queue,
// which separates being dispatched from being answered.
TEST(Dispatcher, TaskCommandRunsDetachedOnTheRuntime) {
    ScratchHome home;
    TaskRuntime runtime(1);
    // Occupy the only worker so the task cannot start until the gate opens.
    std::promise<void> gate;
    auto gate_future = gate.get_future().share();
    runtime.spawn([gate_future] { gate_future.wait(); });

    std::promise<Result<std::string>> p;
    std::thread::id answered_on;
    Call c;
    c.name = "get_session_trend";
    c.respond = [&](Result<std::string> r) {
        answered_on = std::this_thread::get_id();
        p.set_value(std::move(r));
    };
    // invoke_handler returns true at once even though the worker is busy, so dispatch does not
    // wait for the task.
    ASSERT_TRUE(invoke_handler(std::move(c), runtime));
    auto future = p.get_future();
    // 50 ms without an answer shows the work was queued rather than run inline. Opening the gate
    // then lets the worker run it.
    EXPECT_EQ(future.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    gate.set_value();
    // answered_on is written before set_value, so after get() returns the read below is ordered
    // after the worker's write and holds the worker's id.
    future.get();
    EXPECT_NE(answered_on, std::this_thread::get_id());
}

// Eight rounds over eight names make 64 calls that mix in-place and task commands. Each responder
// owns a fresh promise, so a second answer to one call would make set_value throw, and a missing
// answer would leave its future waiting.
TEST(Dispatcher, EveryCallIsAnsweredExactlyOnce) {
    ScratchHome home;
    const char* names[] = {"get_hook_status", "force_hook_check", "get_turn_count", "get_projects",
                           "get_session_trend", "scan_claude_sessions", "get_features", "get_activity_log"};
    std::atomic<int> answers{0};
    std::vector<std::future<void>> done;
    for (int round = 0; round < 8; ++round) {
        for (const char* name : names) {
            auto p = std::make_shared<std::promise<void>>();
            done.push_back(p->get_future());
            Call c;
            c.name = name;
            c.app = std::make_shared<HeadlessApp>();
            // p is captured as a shared_ptr copy because task commands may respond on a worker
            // after this loop iteration has ended.
            c.respond = [&answers, p](Result<std::string>) {
                ++answers;
                p->set_value(); // a second answer would throw here
            };
            ASSERT_TRUE(invoke_handler(std::move(c), test_runtime()));
        }
    }
    // Waiting on every future first ensures all asynchronous answers are counted before the total
    // is checked.
    for (auto& f : done) f.get();
    EXPECT_EQ(answers.load(), 64);
}

} // namespace

namespace {

// A NUL inside a text that becomes a path or a file name: the system would stop at it and use a
// shorter name, so the call is refused before anything is read, created or written.
struct NulCase {
    const char* name;
    const char* command;
    const char* args; // JSON; "{cwd}" stands for the scratch working folder
    // argument is the key the refusal must name, which is the one holding the NUL.
    const char* argument;
};

// Makes gtest print only the case name for a failing case.
void PrintTo(const NulCase& c, std::ostream* os) { *os << c.name; }

class NulInPathArgument : public testing::TestWithParam<NulCase> {};

// InTempCwd switches into an empty temporary folder. That folder still being empty, the registry
// being unchanged and the data directory holding a single entry together show that nothing was
// created or written.
TEST_P(NulInPathArgument, IsRefusedBeforeAnythingIsWritten) {
    ScratchHome home;
    InTempCwd cwd;
    const std::string registry = R"({"projects":[{"id":"a"}]})";
    home.write("projects.json", registry);
    std::string args = GetParam().args;
    // 5 is the length of "{cwd}". Searching again from the start after each replacement handles
    // several markers in one argument, as in the import cases.
    for (auto at = args.find("{cwd}"); at != std::string::npos; at = args.find("{cwd}"))
        args.replace(at, 5, cwd.path().string());

    auto r = call(GetParam().command, args);
    ASSERT_FALSE(r) << *r;
    // The text is built from the case's command and argument, so every case expects the same
    // refusal wording.
    EXPECT_EQ(r.error(), std::string("invalid args `") + GetParam().argument + "` for command `" +
                             GetParam().command +
                             "`: a path or file name must not contain a NUL character");
    EXPECT_TRUE(fs::is_empty(cwd.path()));
    EXPECT_EQ(home.read("projects.json"), registry);
    // Exactly one entry may remain in the data directory: projects.json itself.
    EXPECT_EQ(std::distance(fs::directory_iterator(home.dir()), fs::directory_iterator()), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NulInPathArgument,
    testing::Values(
        NulCase{"ScaffoldId", "scaffold_project",
                R"({"name":"N","id":"web\u0000x","directory":"{cwd}/p","description":""})", "id"},
        NulCase{"ScaffoldDirectory", "scaffold_project",
                R"({"name":"N","id":"p","directory":"{cwd}/p\u0000/q","description":""})",
                "directory"},
        NulCase{"ImportDirectory", "import_session",
                R"({"directory":"{cwd}/p\u0000/q","name":"N","id":"p","description":""})",
                "directory"},
        NulCase{"ImportId", "import_session",
                R"({"directory":"{cwd}/p","name":"N","id":"p\u0000q","description":""})", "id"},
        NulCase{"FragmentsProjectDir", "get_memory_fragments", R"({"projectDir":"{cwd}\u0000/x"})",
                "projectDir"},
        NulCase{"FragmentProjectDir", "read_fragment",
                R"({"projectDir":"{cwd}\u0000/x","fragmentPath":"a.md"})", "projectDir"},
        NulCase{"FragmentPath", "read_fragment",
                R"({"projectDir":"{cwd}","fragmentPath":"a.md\u0000x"})", "fragmentPath"},
        NulCase{"ExportProjectId", "export_project",
                R"({"projectId":"a\u0000b","outDir":"{cwd}/o","withSessions":false})", "projectId"},
        NulCase{"ExportOutDir", "export_project",
                R"({"projectId":"a","outDir":"{cwd}/o\u0000p","withSessions":false})", "outDir"},
        NulCase{"ImportArchive", "import_project",
                R"({"archivePath":"{cwd}/a\u0000.tar","destDirectory":"{cwd}/d"})", "archivePath"},
        NulCase{"ImportDestination", "import_project",
                R"({"archivePath":"{cwd}/a.tar","destDirectory":"{cwd}/d\u0000e"})",
                "destDirectory"},
        NulCase{"ImportNewHome", "import_project",
                R"({"archivePath":"{cwd}/a.tar","destDirectory":"{cwd}/d","newHome":"/h\u0000"})",
                "newHome"},
        NulCase{"ImportNewBrammHome", "import_project",
                R"({"archivePath":"{cwd}/a.tar","destDirectory":"{cwd}/d","newBrammHome":"\u0000"})",
                "newBrammHome"},
        NulCase{"ImportNewProjectRoot", "import_project",
                R"({"archivePath":"{cwd}/a.tar","destDirectory":"{cwd}/d","newProjectRoot":"r\u0000"})",
                "newProjectRoot"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
