#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/app_handle.hpp"

namespace bramm::config {

// The product as it names itself to the user and to the desktop.
inline constexpr std::string_view product_name = "TavrickBRAMM";
inline constexpr std::string_view version = "0.1.0";
inline constexpr std::string_view identifier = "com.vennok.tavrickbramm";
inline constexpr std::string_view package_name = "tavrickbramm";
inline constexpr std::string_view authors = "Vennok";
inline constexpr std::string_view company = "tavricksuite";
inline constexpr std::string_view description =
    "TavrickBRAMM \u2014 a desk companion for your Claude Code sessions";

// The policy sent with every HTML page.
inline constexpr std::string_view content_security_policy =
    "default-src 'self'; style-src 'self' 'unsafe-inline'";

// Address of the development server (used only by development builds).
inline constexpr std::string_view dev_url = "http://localhost:1420";

// A semantic version, as the version text parses.
struct SemVer {
    unsigned major = 0, minor = 0, patch = 0;
    bool operator==(const SemVer&) const = default;
};
// Parses "MAJOR.MINOR.PATCH" (no pre-release or build part); nothing on failure.
std::optional<SemVer> parse_semver(std::string_view text);

// An RGBA image compiled into the executable.
struct Image {
    int width = 0;
    int height = 0;
    std::span<const std::uint8_t> rgba; // width * height * 4 bytes
};

// The one window the shell opens by itself at start.
struct ConfiguredWindow {
    WindowSpec recipe;
    std::string page; // "index.html"
};

// The tray entry that the shell creates by itself (no menu, no event handling).
struct TrayEntry {
    std::string id;      // empty: the shell names it "main"
    std::string tooltip; // "TavrickBRAMM"
    bool icon_as_template = true;
    bool menu_on_left_click = true;
};

// Everything the shell needs to know about the application, fixed at build time.
struct AppConfig {
    std::string product_name;
    SemVer version;
    std::string identifier;
    std::vector<ConfiguredWindow> windows;
    std::string csp;
    TrayEntry tray;
    bool fs_require_literal_leading_dot = false;
    bool shell_open = true;
    std::vector<std::string> bundle_icons; // packaging only
};

// Builds the configuration (allocates its strings; reads nothing).
AppConfig app_config();

// The 32 x 32 window icon, also the image of both tray icons.
Image window_icon();
// The configured tray entry's image (the same picture as the window icon).
Image tray_icon();

} // namespace bramm::config
