#include "commands.hpp"

namespace bramm {

Result<std::string> scaffold_project(const std::string&, const std::string&, const std::string&, const std::string&) {
    return fail("scaffold_project: not built yet");
}

} // namespace bramm
