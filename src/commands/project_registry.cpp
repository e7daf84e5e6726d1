#include "commands.hpp"

namespace bramm {

Result<ProjectRegistry> get_projects() {
    return fail("get_projects: not built yet");
}

} // namespace bramm
