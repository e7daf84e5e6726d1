#include "commands.hpp"

namespace bramm {

Result<FeatureFlags> get_features() {
    return fail("get_features: not built yet");
}

Result<std::uint32_t> get_retention_setting() {
    return fail("get_retention_setting: not built yet");
}

Result<std::string> set_retention_setting(std::uint32_t) {
    return fail("set_retention_setting: not built yet");
}

Result<void> set_retention_configured(bool) {
    return fail("set_retention_configured: not built yet");
}

} // namespace bramm
