/*
 * Assembles the fixed application context from the configuration, icons, package data and
 * capability, around the assets the caller supplies.
 */
#include "context.hpp"

namespace bramm::config {

AppContext generate_context(AssetProvider assets) {
    AppContext c;
    c.config = app_config();
    c.assets = std::move(assets);
    c.window_icon = window_icon();
    c.tray_icon = tray_icon();
    // The package version is copied from c.config.version, so this has to follow the assignment of
    // c.config above.
    c.package = PackageInfo{std::string(product_name), c.config.version, std::string(authors),
                            std::string(description), std::string(package_name)};
    c.capability = default_capability();
    c.script_interfaces = {"core", "fs", "notification", "process", "shell"};
    return c;
}

} // namespace bramm::config
