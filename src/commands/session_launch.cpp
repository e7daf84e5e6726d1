#include "commands.hpp"

namespace bramm {

Result<std::string> launch_claude_session(const std::string&, const std::optional<std::string>&) {
    return fail("launch_claude_session: not built yet");
}

} // namespace bramm
