/*
 * Assembles and runs the application: start_app registers single-instance handling, four shell
 * extensions and the command handler, leaves tray creation and watcher start to the setup
 * callback, runs the shell and ends the process with its code. setup_app makes the tray icon first
 * and starts the watchers only after that succeeds.
 */
#include "setup.hpp"

#include <cstdio>
#include <cstdlib>

#include "commands/helpers.hpp"
#include "main/tray.hpp"
#include "main/watchers.hpp"
#include "main/windows.hpp"

namespace bramm {

Result<void> setup_app(
    ShellApp& app, Catalogue catalogue,
    const std::function<void(std::shared_ptr<AppHandle>, std::filesystem::path)>& start_tasks) {
    // The catalogue declares no typed events, so there is no event table to attach.
    (void)catalogue.events;

    TrayIconSpec tray;
    tray.icon = app.default_window_icon();
    tray.menu = tray_menu_items();
    // A left click goes to on_tray_icon_event instead of opening the menu.
    tray.show_menu_on_left_click = false;
    tray.on_menu_event = on_tray_menu_event;
    tray.on_icon_event = on_tray_icon_event;
    if (auto id = app.create_tray_icon(std::move(tray)); !id) return fail(id.error());

    // An unresolved data directory falls back to the relative ".claude", resolved against the
    // working directory.
    std::filesystem::path data_dir = resolve_data_dir().value_or(std::filesystem::path(".claude"));
    start_tasks(app.handle(), std::move(data_dir));
    return {};
}

void on_second_instance(AppHandle& app, const std::vector<std::string>&, const std::string&) {
    const std::string main(main_label);
    if (!app.window_exists(main)) return;
    (void)app.show(main);
    (void)app.unminimize(main);
    (void)app.set_focus(main);
}

// _Exit runs no atexit handlers or destructors and need not flush streams, hence the explicit
// flush.
[[noreturn]] static void fatal(const std::string& error) {
    std::fprintf(stderr, "error while running TavrickBRAMM: %s\n", error.c_str());
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
}

void start_app(ShellBuilder& shell, AssetProvider assets) {
    Catalogue catalogue = build_catalogue();

    shell.add_single_instance(on_second_instance);
    shell.add_extension({"shell", json::Value{{"open", true}}});
    shell.add_extension({"fs", json::Value{{"requireLiteralLeadingDot", false}}});
    shell.add_extension({"process", nullptr});
    shell.add_extension({"notification", nullptr});

    shell.set_command_handler(invoke_handler);

    // mutable lets the callback move the captured catalogue on into setup_app.
    shell.set_setup([catalogue = std::move(catalogue)](ShellApp& app) mutable {
        return setup_app(app, std::move(catalogue), start_background_tasks);
    });

    auto code = shell.run(config::generate_context(std::move(assets)));
    if (!code) fatal(code.error());
    std::fflush(nullptr);
    // Detached watcher threads may still run: end without running static destructors.
    std::_Exit(*code);
}

} // namespace bramm
