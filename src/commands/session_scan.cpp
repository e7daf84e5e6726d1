#include "commands.hpp"

namespace bramm {

Result<std::vector<ClaudeSessionInfo>> scan_claude_sessions() {
    return fail("scan_claude_sessions: not built yet");
}

} // namespace bramm
