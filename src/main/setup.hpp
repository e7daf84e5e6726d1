#pragma once

#include "commands/catalogue.hpp"
#include "shell/shell.hpp"

namespace bramm {

// The set-up step: the program's tray icon with its menu and handlers, then the two background
// watchers. Runs once on the main thread after `main` exists; an error is fatal to start-up.
// `start_tasks` starts the watchers (replaceable so tests need not start threads).
Result<void> setup_app(
    ShellApp& app, Catalogue catalogue,
    const std::function<void(std::shared_ptr<AppHandle>, std::filesystem::path)>& start_tasks);

// The answer to a second launch: show, unminimize and focus `main` when it still exists.
void on_second_instance(AppHandle& app, const std::vector<std::string>& args,
                        const std::string& cwd);

// The program's start: assembles the application on `shell` and runs it; never returns.
[[noreturn]] void start_app(ShellBuilder& shell, AssetProvider assets);

} // namespace bramm
