// Files written by other programs, in any shape, give an answer and never a crash. The first
// byte picks the file (and the command that reads it); the rest is its content.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "commands/dispatcher.hpp"
#include "commands/runtime.hpp"
#include "shell/headless/headless_app.hpp"

namespace {

// Pairs a file under the scratch home with the command that reads it. An empty args string stands
// for the projectDir argument built below.
struct Target {
    const char* file;
    const char* command;
    const char* args;
};

// The scratch home, made on the first input and reused for every later one; it stays empty until
// then.
std::string g_home;

const Target targets[] = {
    {"settings.local.json", "get_hook_status", "{}"},
    {"session-env/trend.json", "get_session_trend", "{}"},
    {"session-env/activity.log", "get_activity_log", "{}"},
    {"tavrickbramm-features.json", "get_features", "{}"},
    {"settings.json", "get_retention_setting", "{}"},
    {"projects.json", "get_projects", "{}"},
    {"project/.vennok/manifest.json", "get_memory_fragments", ""},
    {"session-env/turn-count", "get_turn_count", "{}"},
};

bramm::TaskRuntime& runtime() {
    static bramm::TaskRuntime r(2);
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (g_home.empty()) {
        char pattern[] = "/tmp/bramm-fuzz-XXXXXX";
        if (!::mkdtemp(pattern)) std::abort();
        g_home = pattern;
        ::setenv("BRAMM_HOME", pattern, 1);
        ::unsetenv("CLAUDE_PROJECT");
        // Made up front so that writes to the files in these folders can open their paths.
        for (const char* d : {"/session-env", "/project/.vennok"})
            std::filesystem::create_directories(g_home + d);
    }
    if (size == 0) return 0;
    // With eight targets, a first byte of 10 picks targets[2], the activity log.
    const Target& t = targets[data[0] % (sizeof targets / sizeof targets[0])];
    {
        // The scope closes the stream before the command reads the file. Truncation keeps longer
        // content from an earlier input from outliving it.
        std::ofstream out(g_home + "/" + t.file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    // For the manifest target this gives {"projectDir":"<home>/project"}.
    std::string args = *t.args ? t.args : "{\"projectDir\":\"" + g_home + "/project\"}";
    auto answer = bramm::invoke_and_wait(t.command, *bramm::json::parse(args),
                                         std::make_shared<bramm::HeadlessApp>(), runtime());
    (void)answer;
    return 0;
}
