/*
 * Tests the compiled-in capability grant and app context. check_grant takes a command, a window
 * label and whether the page is local, and returns a result whose error names the command.
 * grant_table maps command names to entries that list the windows and a local-pages-only flag.
 * generate_context returns the compiled configuration and icons, and parse_semver accepts only
 * plain versions.
 */
#include <gtest/gtest.h>

#include "config/app_config.hpp"
#include "config/capability.hpp"
#include "config/context.hpp"

using namespace bramm;
using namespace bramm::config;

TEST(Grant, TheSixWindowsMayUseTheWindowCommandsTheFrontEndNeeds) {
    // Each of the 6 labels is paired with each of the 14 commands, giving 84 checks, all for a
    // local page.
    for (std::string label : {"main", "project-selector", "widget-hook-status",
                              "widget-quick-actions", "widget-turn-count", "widget-bramm"})
        for (std::string cmd :
             {"plugin:window|hide", "plugin:window|show", "plugin:window|set_focus",
              "plugin:window|minimize", "plugin:window|close", "plugin:window|start_dragging",
              "plugin:window|internal_toggle_maximize", "plugin:event|listen",
              "plugin:event|unlisten", "plugin:event|emit", "plugin:fs|read",
              "plugin:process|exit", "plugin:shell|open", "plugin:app|version"})
            EXPECT_TRUE(check_grant(cmd, label, true)) << cmd << " on " << label;
}

TEST(Grant, RefusalsNameTheCommand) {
    struct Case {
        std::string command, label;
        bool local;
        std::string error;
    };
    // Labels match exactly: "Main" differs by case and "widget-*" is taken literally. A non-local
    // page is refused by origin even on "main". A command missing from the table gives the "not
    // found" message.
    const Case cases[] = {
        {"plugin:window|hide", "automation-1", true,
         "plugin:window|hide not allowed on window \"automation-1\""},
        {"plugin:window|hide", "Main", true, "plugin:window|hide not allowed on window \"Main\""},
        {"plugin:window|hide", "widget-*", true,
         "plugin:window|hide not allowed on window \"widget-*\""},
        {"plugin:window|hide", "main", false,
         "plugin:window|hide not allowed on a page from another origin"},
        {"plugin:window|set_size", "main", true,
         "plugin:window|set_size not allowed. Command not found in the capability grant"},
        {"plugin:process|restart", "main", true,
         "plugin:process|restart not allowed. Command not found in the capability grant"},
        {"plugin:fs|open", "main", true,
         "plugin:fs|open not allowed. Command not found in the capability grant"},
    };
    for (const auto& c : cases) {
        auto r = check_grant(c.command, c.label, c.local);
        ASSERT_FALSE(r) << c.command;
        EXPECT_EQ(r.error(), c.error);
    }
}

TEST(Grant, TableHoldsTheGroupsOfTheGrantedSets) {
    const auto& t = grant_table();
    auto group = [&](std::string prefix) {
        return std::count_if(t.begin(), t.end(),
                             [&](const auto& e) { return e.first.starts_with(prefix); });
    };
    // These groups add up to 73 entries, so the 114 in total leave 41 for the other groups.
    EXPECT_EQ(group("plugin:window|"), 32);
    EXPECT_EQ(group("plugin:menu|"), 22);
    EXPECT_EQ(group("plugin:notification|"), 16);
    EXPECT_EQ(group("plugin:fs|"), 2);
    EXPECT_EQ(group("plugin:process|"), 1);
    EXPECT_EQ(t.size(), 114u);
    // Every entry lists all six windows and is limited to local pages.
    for (const auto& [name, entry] : t) {
        EXPECT_EQ(entry.windows.size(), 6u) << name;
        EXPECT_TRUE(entry.local_pages_only) << name;
    }
}

TEST(Context, ConfigurationAsCompiledIn) {
    // An empty provider is enough, because only the configuration and icons are checked.
    auto c = generate_context(AssetProvider{});
    EXPECT_EQ(c.config.product_name, "TavrickBRAMM");
    EXPECT_EQ(c.config.version, (SemVer{0, 1, 0}));
    EXPECT_EQ(c.package.version, (SemVer{0, 1, 0}));
    EXPECT_EQ(c.package.authors, "Vennok");
    EXPECT_TRUE(c.package.description.starts_with("TavrickBRAMM \u2014 "));
    EXPECT_EQ(c.config.csp, "default-src 'self'; style-src 'self' 'unsafe-inline'");
    ASSERT_EQ(c.config.windows.size(), 1u);
    const auto& main = c.config.windows[0].recipe;
    EXPECT_EQ(main.label, "main");
    EXPECT_EQ(main.title, "TavrickBRAMM");
    EXPECT_EQ(main.width, 900);
    EXPECT_EQ(main.height, 640);
    EXPECT_TRUE(main.decorations);
    EXPECT_TRUE(main.resizable);
    EXPECT_TRUE(main.maximizable);
    EXPECT_FALSE(main.always_on_top);
    EXPECT_FALSE(main.centered);
    EXPECT_FALSE(main.position);
    EXPECT_EQ(c.config.tray.tooltip, "TavrickBRAMM");
    EXPECT_EQ(c.window_icon.width, 32);
    // 4096 bytes is 32 × 32 pixels × 4 RGBA bytes.
    EXPECT_EQ(c.window_icon.rgba.size(), 4096u);
    // Equal data pointers show that the tray icon shares the window icon's pixel buffer.
    EXPECT_EQ(c.tray_icon.rgba.data(), c.window_icon.rgba.data());
    // The icon is a picture with transparent corners, not an empty buffer.
    EXPECT_EQ(c.window_icon.rgba[3], 0);
    EXPECT_EQ(c.window_icon.rgba[(16 * 32 + 16) * 4 + 3], 255);
}

TEST(SemVer, ParsesOnlyPlainVersions) {
    EXPECT_EQ(parse_semver("0.1.0"), (SemVer{0, 1, 0}));
    EXPECT_EQ(parse_semver("10.20.30"), (SemVer{10, 20, 30}));
    // Rejected forms: two or four parts, a leading zero as in "01", a non-digit, an empty part,
    // surrounding space and a trailing suffix.
    for (auto bad : {"", "0.1", "0.1.0.0", "01.1.0", "0.1.x", "0..1", " 0.1.0", "0.1.0-"})
        EXPECT_FALSE(parse_semver(bad)) << bad;
}
