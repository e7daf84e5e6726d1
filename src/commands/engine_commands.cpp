#include "commands.hpp"

namespace bramm {

Result<std::string> export_project(const std::string&, const std::string&, bool) {
    return fail("export_project: not built yet");
}

Result<std::string> import_project(const std::string&, const std::string&, const std::optional<std::string>&, const std::optional<std::string>&, const std::optional<std::string>&) {
    return fail("import_project: not built yet");
}

} // namespace bramm
