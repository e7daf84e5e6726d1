#include "commands.hpp"

namespace bramm {

Result<std::vector<json::Value>> get_activity_log() {
    return fail("get_activity_log: not built yet");
}

} // namespace bramm
