// Argument payloads of every shape reach the commands' readers through the dispatcher; each call
// is answered exactly once and nothing escapes. The first byte picks the command; the rest is
// the payload (JSON when it parses, else a raw byte payload).
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <string>

#include <unistd.h>

#include "commands/dispatcher.hpp"
#include "commands/runtime.hpp"
#include "shell/headless/headless_app.hpp"

namespace {

// Commands whose effects stay inside the scratch data directory and the headless handle.
const char* const names[] = {"read_claude_md",     "get_memory_fragments",  "read_fragment",
                             "toggle_widget",      "select_project",        "update_project_setting",
                             "set_retention_setting", "set_retention_configured", "get_hook_status",
                             "launch_claude_session_mode_only"};

bramm::TaskRuntime& runtime() {
    static bramm::TaskRuntime r(2);
    return r;
}

void setup_home() {
    static bool done = false;
    if (done) return;
    done = true;
    char pattern[] = "/tmp/bramm-fuzz-XXXXXX";
    if (!::mkdtemp(pattern)) std::abort();
    ::setenv("BRAMM_HOME", pattern, 1);
    ::unsetenv("CLAUDE_PROJECT");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    setup_home();
    if (size == 0) return 0;
    bramm::Call call;
    call.name = names[data[0] % (sizeof names / sizeof names[0])];
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    if (auto v = bramm::json::parse(rest))
        call.payload = std::move(*v);
    else
        call.payload = bramm::BytesPayload{{data + 1, data + size}};
    call.app = std::make_shared<bramm::HeadlessApp>();
    auto answered = std::make_shared<std::promise<void>>();
    auto future = answered->get_future();
    call.respond = [answered](bramm::Result<std::string>) { answered->set_value(); };
    if (bramm::invoke_handler(std::move(call), runtime())) future.get();
    return 0;
}
