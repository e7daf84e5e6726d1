// Every reader of the data directory and of a project's files, with a named pipe, a folder, a
// link to a device that never ends, or a dangling link in the place of the file it reads. Each
// command must answer within a deadline, through the same dispatcher the webview uses: it either
// refuses the file with a text naming it or takes its fallback for that file. The writers of
// the session files meet a named pipe, a device or a socket in the place of the file they write.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "support/scratch.hpp"

using namespace bramm;
using namespace bramm::test;

namespace {

using namespace std::chrono_literals;

// Far beyond what any of these calls needs, short enough to report a hang as a failure.
constexpr auto deadline = 5s;

enum class Odd { Pipe, Directory, Device, Dangling, Socket };

const char* odd_name(Odd odd) {
    switch (odd) {
    case Odd::Pipe: return "Pipe";
    case Odd::Directory: return "Directory";
    case Odd::Device: return "DeviceLink";
    case Odd::Dangling: return "DanglingLink";
    case Odd::Socket:
        return "Socket";
    }
    return "?";
}

// A listening-less Unix socket bound at `path`; the socket file stays when it is closed.
void make_socket(const fs::path& path) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    ASSERT_LT(path.native().size(), sizeof addr.sun_path);
    std::strcpy(addr.sun_path, path.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
}

// Puts the odd thing at `path`, creating its parent folders.
void make_odd(Odd odd, const fs::path& path) {
    fs::create_directories(path.parent_path());
    switch (odd) {
    case Odd::Pipe: ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); break;
    case Odd::Directory: fs::create_directories(path); break;
    case Odd::Device: fs::create_symlink("/dev/zero", path); break;
    case Odd::Dangling: fs::create_symlink(path.parent_path() / "gone" / "nothing", path); break;
    case Odd::Socket:
        make_socket(path);
        break;
    }
}

// Replaces every "{home}" (the data directory) and "{path}" (the odd file) in `text`.
std::string expand(std::string text, const fs::path& home, const fs::path& path) {
    for (auto [key, value] : {std::pair<std::string, std::string>{"{home}", home.string()},
                              {"{path}", path.string()}}) {
        for (auto at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
            text.replace(at, key.size(), value);
    }
    return text;
}

// Runs the call on a thread of its own, so that a command that blocks cannot hold the test: on
// time-out the pipe gets a writer and is closed (the blocked read then ends), and a reader of
// the device that still does not stop ends the test binary before it eats the machine's memory.
std::optional<Result<std::string>> call_with_deadline(const std::string& name,
                                                      const std::string& args, Odd odd,
                                                      const fs::path& odd_path) {
    std::promise<Result<std::string>> answer;
    auto future = answer.get_future();
    std::thread caller([&] { answer.set_value(call(name, args)); });
    if (future.wait_for(deadline) == std::future_status::ready) {
        caller.join();
        return future.get();
    }
    // A reader of our own lets a writer that waits for one go on; it stays open until the call
    // has answered, so that the writer's write does not meet a closed pipe.
    const int pipe_reader = odd == Odd::Pipe ? ::open(odd_path.c_str(), O_RDONLY | O_NONBLOCK) : -1;
    for (int i = 0; i < 50 && future.wait_for(0s) != std::future_status::ready; ++i) {
        if (odd == Odd::Pipe) {
            int fd = ::open(odd_path.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
        }
        std::this_thread::sleep_for(100ms);
    }
    if (pipe_reader >= 0)
        ::close(pipe_reader);
    if (future.wait_for(0s) != std::future_status::ready) {
        std::fprintf(stderr, "%s did not answer within %lld s on %s and cannot be stopped\n",
                     name.c_str(), static_cast<long long>(deadline.count()), odd_name(odd));
        std::_Exit(1);
    }
    caller.join();
    return std::nullopt;
}

struct Reader {
    const char* name;
    const char* command;
    const char* args;             // JSON, with {home} for the data directory
    const char* file;             // the file the command reads, below the data directory
    const char* refused = nullptr; // the error's beginning when the command refuses the file
    // Without `refused`: the answer for a pipe, a folder or a device in the file's place.
    const char* fallback = nullptr;
    // The answer when the file is a dangling link, as for a missing file; null: not asked.
    const char* missing = nullptr;
    bool missing_is_error = false;
    // The answer for the device link when the command refuses it before reading.
    const char* device = nullptr;
    // Files the call needs besides the odd one (relative path, text with {home}).
    std::vector<std::pair<const char*, const char*>> setup = {};
    // The answer is checked for holding `fallback` rather than being equal to it.
    bool contains = false;
};

const char* const registry =
    R"({"defaults":{"newProjectBase":"/p","templatePath":"/t"},"projects":[)"
    R"({"claudeMd":"/w/CLAUDE.md","description":"","directory":"{home}/proj","id":"demo",)"
    R"("name":"Demo","progressFile":"/w/P.md","requireDocumentation":true}]})";

const char* const no_hooks = R"({"hooks":[],"activeProject":null})";
const char* const stop_never_ran =
    R"({"hooks":[{"name":"unknown","event":"Stop","enabled":true,"lastRun":null}],"activeProject":null})";
const char* const no_turns = R"({"count":0,"activeSessions":0,"lastDocumentedAt":null})";
const char* const app_folder =
    R"("directoryHash":"-home-dev-app","workingDir":"/home/dev/app","sessionCount":1)";
const char* const scaffolded = "\"Scaffolded project 'P' at {home}/new\"";

const std::vector<Reader> readers = {
    {.name = "SettingsLocal", .command = "get_hook_status", .args = "{}",
     .file = "settings.local.json", .refused = "get_hook_status: failed to read settings: ",
     .missing = no_hooks},
    {.name = "LastRunStamp", .command = "get_hook_status", .args = "{}",
     .file = "session-env/hook-last-run/Stop", .fallback = stop_never_ran,
     .missing = stop_never_ran, .setup = {{"settings.local.json", R"({"hooks":{"Stop":[{}]}})"}}},
    {.name = "ActiveProject", .command = "get_hook_status", .args = "{}",
     .file = "session-env/active-project", .fallback = no_hooks, .missing = no_hooks},
    {.name = "Registry", .command = "get_projects", .args = "{}", .file = "projects.json",
     .refused = "get_projects: failed to read projects.json: ",
     .missing = "get_projects: failed to read projects.json: No such file or directory (os error 2)",
     .missing_is_error = true},
    {.name = "RegistryOfSettingChange", .command = "update_project_setting",
     .args = R"({"id":"demo","key":"name","value":"x"})", .file = "projects.json", .refused = "",
     .missing = "No such file or directory (os error 2)", .missing_is_error = true},
    {.name = "RegistryOfLaunch", .command = "launch_claude_session",
     .args = R"({"mode":"new","projectId":"demo"})", .file = "projects.json",
     .refused = "launch_claude_session: failed to read projects.json: "},
    {.name = "RegistryOfExport", .command = "export_project",
     .args = R"({"projectId":"demo","outDir":"{home}/out","withSessions":false})",
     .file = "projects.json", .refused = "export_project: failed to read projects.json: "},
    {.name = "RetentionSettings", .command = "get_retention_setting", .args = "{}",
     .file = "settings.json", .refused = "get_retention_setting: failed to read settings.json: ",
     .missing = "36500"},
    {.name = "RetentionSettingsOfChange", .command = "set_retention_setting",
     .args = R"({"days":7})", .file = "settings.json",
     .refused = "set_retention_setting: failed to read settings.json: "},
    {.name = "FeatureFlags", .command = "get_features", .args = "{}",
     .file = "tavrickbramm-features.json", .refused = "get_features: failed to read features file: ",
     .missing = R"({"veracrypt":false,"personal_presets":false,"retentionConfigured":false,"version":1})"},
    {.name = "FeatureFlagsOfChange", .command = "set_retention_configured",
     .args = R"({"value":true})", .file = "tavrickbramm-features.json",
     .refused = "set_retention_configured: failed to read features file: "},
    {.name = "Trend", .command = "get_session_trend", .args = "{}", .file = "session-env/trend.json",
     .refused = "get_session_trend: failed to read trend.json: ", .missing = "[]"},
    {.name = "DocumentationStamp", .command = "get_turn_count", .args = "{}",
     .file = "session-env/last-doc-timestamp", .fallback = no_turns, .missing = no_turns},
    {.name = "Manifest", .command = "get_memory_fragments", .args = R"({"projectDir":"{home}/proj"})",
     .file = "proj/.vennok/manifest.json", .refused = "get_memory_fragments: failed to read manifest: "},
    {.name = "Fragment", .command = "read_fragment",
     .args = R"({"projectDir":"{home}/proj","fragmentPath":"core/a.md"})",
     .file = "proj/.vennok/core/a.md", .refused = "read_fragment: failed to read fragment 'core/a.md': ",
     // The link leads out of the store, which is refused before anything is read.
     .device = "read_fragment: access denied \u2014 fragment path escapes .vennok directory"},
    {.name = "ClaudeMd", .command = "read_claude_md", .args = R"({"path":"{path}"})",
     .file = "proj/CLAUDE.md", .refused = "read_claude_md: failed to read '{path}': ",
     // The file is read where the link leads, and named so.
     .device = "read_claude_md: failed to read '{path}': '/dev/zero' is a character device, not a "
               "regular file"},
    {.name = "Transcript", .command = "scan_claude_sessions", .args = "{}",
     .file = "projects/-home-dev-app/a.jsonl", .fallback = app_folder, .missing = app_folder,
     .contains = true},
    {.name = "Template", .command = "scaffold_project",
     .args = R"({"name":"P","id":"p","directory":"{home}/new","description":""})",
     .file = "templates/CLAUDE.md.template", .fallback = scaffolded, .missing = scaffolded,
     .setup = {{"projects.json", registry}}},
    {.name = "ScaffoldTarget", .command = "scaffold_project",
     .args = R"({"name":"P","id":"p","directory":"{home}/proj","description":""})",
     .file = "proj/CLAUDE.md", .refused = "scaffold_project: cannot inspect existing '{path}': ",
     .setup = {{"projects.json", R"({"projects":[]})"}}},
    {.name = "ImportTarget", .command = "import_session",
     .args = R"({"directory":"{home}/proj","name":"P","id":"p","description":""})",
     .file = "proj/.vennok/manifest.json", .refused = "import_session: cannot inspect existing '{path}': ",
     .setup = {{"projects.json", R"({"projects":[]})"}}},
    {.name = "ActivityLog", .command = "get_activity_log", .args = "{}",
     .file = "session-env/activity.log", .fallback = "[]", .missing = "[]"},
};

struct Case {
    const Reader* reader;
    Odd odd;
};

std::vector<Case> cases() {
    std::vector<Case> out;
    for (const Reader& r : readers)
        for (Odd odd : {Odd::Pipe, Odd::Directory, Odd::Device, Odd::Dangling})
            if (odd != Odd::Dangling || r.missing) out.push_back({&r, odd});
    return out;
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.reader->name << odd_name(c.odd); }

class OddFile : public testing::TestWithParam<Case> {};

TEST_P(OddFile, AnswersWithinTheDeadline) {
    const Reader& reader = *GetParam().reader;
    const Odd odd = GetParam().odd;
    ScratchHome home;
    for (auto [relative, text] : reader.setup) home.write(relative, expand(text, home.dir(), {}));
    const fs::path path = home.dir() / reader.file;
    make_odd(odd, path);

    auto answer = call_with_deadline(reader.command, expand(reader.args, home.dir(), path), odd, path);
    ASSERT_TRUE(answer) << reader.command << " did not answer within the deadline";

    auto expect = [&](bool ok, const std::string& expected) {
        if (reader.contains) {
            ASSERT_TRUE(*answer) << answer->error();
            EXPECT_NE(answer->value().find(expected), std::string::npos) << answer->value();
        } else {
            expect_answer(*answer, ok, expected);
        }
    };
    if (odd == Odd::Dangling) {
        expect(!reader.missing_is_error, expand(reader.missing, home.dir(), path));
        return;
    }
    if (!reader.refused) {
        // The activity log has no lines to give from a pipe or a device, but a folder in its
        // place cannot be opened, as before.
        if (odd == Odd::Directory && std::string_view(reader.command) == "get_activity_log") {
            expect(false, "get_activity_log: failed to open activity.log: Is a directory (os error 21)");
            return;
        }
        expect(true, expand(reader.fallback, home.dir(), path));
        return;
    }
    const std::string prefix = expand(reader.refused, home.dir(), path);
    switch (odd) {
    case Odd::Pipe: expect(false, prefix + "'" + path.string() + "' is a named pipe, not a regular file"); break;
    case Odd::Device:
        expect(false, reader.device ? expand(reader.device, home.dir(), path)
                                    : prefix + "'" + path.string() +
                                          "' is a character device, not a regular file");
        break;
    default:
        ASSERT_FALSE(*answer) << answer->value();
        EXPECT_TRUE(answer->error().starts_with(prefix)) << answer->error();
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Readers, OddFile, testing::ValuesIn(cases()), [](const auto& info) {
    return std::string(info.param.reader->name) + odd_name(info.param.odd);
});

struct Writer {
    const char* name;
    const char* command;
    const char* args;
    const char* file; // the file the command writes, below the data directory
    // The answer's beginning when the command refuses the file, followed by the refusal;
    // null: the command answers `answer` all the same.
    const char* refused = nullptr;
    const char* answer = nullptr;
};

const Writer writers[] = {
    {"Selection", "select_project", R"({"id":"demo"})", "session-env/tauri-selection",
     "select_project: failed to write selection: "},
    {"ActiveProject", "select_project", R"({"id":"demo"})", "session-env/active-project",
     "select_project: failed to write active project: "},
    {"DocumentationMarker", "trigger_documentation", "{}", "session-env/doc-trigger",
     "trigger_documentation: failed to write marker: "},
    // A stamp that cannot be written goes unreported.
    {"DocumentationStamp", "reset_turn_count", "{}", "session-env/last-doc-timestamp", nullptr,
     "\"Reset 0 counter file(s)\""},
};

struct WriterCase {
    const Writer* writer;
    Odd odd;
};

std::vector<WriterCase> writer_cases() {
    std::vector<WriterCase> out;
    for (const Writer& w : writers)
        for (Odd odd : {Odd::Pipe, Odd::Device, Odd::Socket})
            if (w.refused || odd == Odd::Pipe)
                out.push_back({&w, odd});
    return out;
}

void PrintTo(const WriterCase& c, std::ostream* os) {
    *os << c.writer->name << odd_name(c.odd);
}

class OddTarget : public testing::TestWithParam<WriterCase> {};

TEST_P(OddTarget, RefusedWithoutWaiting) {
    const Writer& writer = *GetParam().writer;
    const Odd odd = GetParam().odd;
    ScratchHome home;
    const fs::path path = home.dir() / writer.file;
    // The device is one that takes every write: only a refusal keeps the answer from landing there.
    if (odd == Odd::Device) {
        fs::create_directories(path.parent_path());
        fs::create_symlink("/dev/null", path);
    } else {
        make_odd(odd, path);
    }

    auto answer = call_with_deadline(writer.command, writer.args, odd, path);
    ASSERT_TRUE(answer) << writer.command << " did not answer within the deadline";
    if (!writer.refused) {
        expect_answer(*answer, true, writer.answer);
        return;
    }
    const char* what = odd == Odd::Pipe     ? "a named pipe"
                       : odd == Odd::Socket ? "a socket"
                                            : "a character device";
    expect_answer(*answer, false,
                  std::string(writer.refused) + "'" + path.string() + "' is " + what +
                      ", not a regular file");
}

INSTANTIATE_TEST_SUITE_P(Writers, OddTarget, testing::ValuesIn(writer_cases()),
                         [](const auto& info) {
                             return std::string(info.param.writer->name) + odd_name(info.param.odd);
                         });

} // namespace
