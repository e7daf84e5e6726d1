#include "commands.hpp"

namespace bramm {

Result<std::vector<TrendPoint>> get_session_trend() {
    return fail("get_session_trend: not built yet");
}

} // namespace bramm
