#include "commands.hpp"

namespace bramm {

Result<TurnCountInfo> get_turn_count() {
    return fail("get_turn_count: not built yet");
}

Result<std::string> reset_turn_count() {
    return fail("reset_turn_count: not built yet");
}

Result<std::string> trigger_documentation() {
    return fail("trigger_documentation: not built yet");
}

} // namespace bramm
