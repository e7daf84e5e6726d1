#include "commands.hpp"

namespace bramm {

Result<std::string> toggle_widget(AppHandle&, const std::string&) {
    return fail("toggle_widget: not built yet");
}

} // namespace bramm
