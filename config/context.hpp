#pragma once

#include <string>
#include <vector>

#include "config/app_config.hpp"
#include "config/capability.hpp"
#include "shell/assets.hpp"

namespace bramm::config {

// The package's self-description towards the shell's application queries.
struct PackageInfo {
    std::string name;
    SemVer version;
    std::string authors;
    std::string description;
    std::string crate_name;
};

// Everything the shell is told about the application, whole, fixed when it was built.
struct AppContext {
    AppConfig config;
    AssetProvider assets;
    Image window_icon;
    Image tray_icon;
    PackageInfo package;
    Capability capability;
    // The script interfaces every page gets on its global object besides "core".
    std::vector<std::string> script_interfaces;
};

// Builds the context around the embedded front end (reads no file).
AppContext generate_context(AssetProvider assets);

} // namespace bramm::config
