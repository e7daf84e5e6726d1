#include "commands.hpp"

namespace bramm {

Result<std::string> select_project(AppHandle&, const std::string&) {
    return fail("select_project: not built yet");
}

Result<std::string> update_project_setting(const std::string&, const std::string&, const json::Value&) {
    return fail("update_project_setting: not built yet");
}

} // namespace bramm
