#include "commands.hpp"

namespace bramm {

Result<std::string> import_session(const std::string&, const std::string&, const std::string&, const std::string&) {
    return fail("import_session: not built yet");
}

} // namespace bramm
