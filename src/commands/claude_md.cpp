#include "commands.hpp"

namespace bramm {

Result<std::string> read_claude_md(const std::string&) {
    return fail("read_claude_md: not built yet");
}

} // namespace bramm
