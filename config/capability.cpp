/*
 * Holds the build-time permission data that every window of the application gets, and checks shell
 * command calls against it. default_capability returns that grant as descriptive data: labels,
 * permission strings and file scope. grant_table flattens granted_groups into one key per command,
 * built once and shared, and check_grant looks a call up there, then tests its page origin and
 * window label. The permission strings in default_capability are never read when the table is
 * built, so a change to one does not reach the other.
 */
#include "capability.hpp"

#include <algorithm>

namespace bramm::config {

namespace {

// Built once on first use. Both default_capability and every entry of grant_table copy this list,
// so a label added here is granted every listed command.
const std::vector<std::string>& window_labels() {
    static const std::vector<std::string> labels = {
        "main",           "project-selector",  "widget-hook-status",
        "widget-quick-actions", "widget-turn-count", "widget-bramm"};
    return labels;
}

// Commands of each group that the granted permission sets resolve to.
struct Group {
    // The string_views point at string literals, which have static storage, so they stay valid for
    // the whole run.
    std::string_view plugin;
    std::vector<std::string_view> commands;
};

const std::vector<Group>& granted_groups() {
    static const std::vector<Group> groups = {
        {"app",
         {"bundle_type", "identifier", "name", "register_listener", "remove_listener", "version",
          "shell_version"}},
        {"event", {"emit", "emit_to", "listen", "unlisten"}},
        {"fs", {"read", "write"}},
        {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
        {"menu",
         {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new",
          "popup", "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu",
          "set_as_help_menu_for_nsapp", "set_as_window_menu", "set_as_windows_menu_for_nsapp",
          "set_checked", "set_enabled", "set_icon", "set_text", "text"}},
        {"notification",
         {"batch", "cancel", "check_permissions", "create_channel", "delete_channel", "get_active",
          "get_pending", "is_permission_granted", "list_channels", "notify", "permission_state",
          "register_action_types", "register_listener", "remove_active", "request_permission",
          "show"}},
        {"path",
         {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
          "resolve_directory"}},
        {"process", {"exit"}},
        {"resources", {"close"}},
        {"shell", {"open"}},
        {"tray",
         {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_menu",
          "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip",
          "set_visible"}},
        {"webview",
         {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
        {"window",
         {"available_monitors", "close", "current_monitor", "cursor_position", "get_all_windows",
          "hide", "inner_position", "inner_size", "internal_toggle_maximize", "is_always_on_top",
          "is_closable", "is_decorated", "is_enabled", "is_focused", "is_fullscreen",
          "is_maximizable", "is_maximized", "is_minimizable", "is_minimized", "is_resizable",
          "is_visible", "minimize", "monitor_from_point", "outer_position", "outer_size",
          "primary_monitor", "scale_factor", "set_focus", "show", "start_dragging", "theme",
          "title"}},
    };
    return groups;
}

} // namespace

Capability default_capability() {
    Capability c;
    c.identifier = "default";
    c.description = "What every window of the application may ask of the shell";
    c.windows = window_labels();
    c.local = true;
    // Stored as plain data; check_grant decides from grant_table alone, never from these strings.
    c.permissions = {"core:default",
                     "core:window:allow-hide",
                     "core:window:allow-show",
                     "core:window:allow-set-focus",
                     "core:window:allow-minimize",
                     "core:window:allow-close",
                     "core:window:allow-start-dragging",
                     "fs:allow-read",
                     "fs:allow-write",
                     "fs:scope-appdata-recursive",
                     "notification:default",
                     "process:allow-exit",
                     "shell:allow-open"};
    // Kept as written; the "$APPDATA" placeholder is not expanded here.
    c.fs_scope = {"$APPDATA", "$APPDATA/**"};
    return c;
}

// The std::less<> comparator is transparent, so check_grant can find a std::string_view key
// without building a std::string.
const std::map<std::string, GrantEntry, std::less<>>& grant_table() {
    static const auto table = [] {
        // Each entry gets all six labels and local_pages_only true, so the window test in
        // check_grant fails only for a label outside that list.
        std::map<std::string, GrantEntry, std::less<>> t;
        for (const auto& group : granted_groups())
            for (auto command : group.commands)
                t.emplace("plugin:" + std::string(group.plugin) + "|" + std::string(command),
                          GrantEntry{window_labels(), true});
        return t;
    }();
    return table;
}

Result<void> check_grant(std::string_view command, std::string_view window_label, bool local_page) {
    const auto& table = grant_table();
    // The name must carry the full "plugin:<group>|<command>" form. Any other name, including one
    // without the prefix, fails here as not found.
    auto it = table.find(command);
    if (it == table.end())
        return fail(std::string(command) + " not allowed. Command not found in the capability grant");
    // Checked before the window label, so a page from another origin gets the origin error even
    // from a known window.
    if (it->second.local_pages_only && !local_page)
        return fail(std::string(command) + " not allowed on a page from another origin");
    const auto& windows = it->second.windows;
    // For example, "plugin:window|hide" from "main" on a local page passes. The same call from any
    // label not among the six fails and names that label.
    if (std::find(windows.begin(), windows.end(), window_label) == windows.end())
        return fail(std::string(command) + " not allowed on window \"" + std::string(window_label) +
                    "\"");
    return {};
}

} // namespace bramm::config
