/*
 * Turns the build-time constants into the application configuration: one main window, the tray
 * entry, the page policy and the packaging icons. parse_semver checks the version text, and the
 * window and tray icons share one 32 by 32 picture drawn once.
 */
#include "app_config.hpp"

#include <charconv>

#include "icon_art.hpp"

namespace bramm::config {

std::optional<SemVer> parse_semver(std::string_view text) {
    SemVer v;
    unsigned* parts[] = {&v.major, &v.minor, &v.patch};
    const char* p = text.data();
    const char* end = text.data() + text.size();
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (p == end || *p != '.') return std::nullopt;
            ++p;
        }
        // Rejects a part that starts with 0 and goes on with another character. "0.1.0" passes,
        // but "1.02.3" fails on the second part because '2' follows the '0'.
        if (p == end || (*p == '0' && p + 1 != end && p[1] != '.')) return std::nullopt; // no leading 0
        auto [next, ec] = std::from_chars(p, end, *parts[i]);
        if (ec != std::errc{} || next == p) return std::nullopt;
        p = next;
    }
    if (p != end) return std::nullopt;
    return v;
}

AppConfig app_config() {
    AppConfig c;
    c.product_name = std::string(product_name);
    // Throws std::bad_optional_access if the version constant does not parse.
    c.version = parse_semver(version).value();
    c.identifier = std::string(identifier);

    WindowSpec main;
    main.label = "main";
    main.route = "/index.html";
    main.title = std::string(product_name);
    main.width = 900;
    main.height = 640;
    c.windows.push_back({main, "index.html"});

    c.csp = std::string(content_security_policy);
    c.tray = TrayEntry{"", std::string(product_name), true, true};
    c.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                      "icons/icon.ico"};
    return c;
}

Image window_icon() {
    // Drawn once on first call. The returned span points into this static vector, so it stays
    // valid after the call returns.
    static const std::vector<std::uint8_t> pixels = draw_icon(32);
    return {32, 32, pixels};
}

Image tray_icon() { return window_icon(); }

} // namespace bramm::config
