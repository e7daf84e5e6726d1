#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <stop_token>

#include "shell/app_handle.hpp"

namespace bramm {

inline constexpr std::chrono::milliseconds selection_poll_interval{500};
inline constexpr std::chrono::milliseconds projects_settle_time{300};

// One look at the selection request: when `request` exists, bring the selector forward (or
// create it centred) and delete the request, whatever happened to the window.
void check_selection_request(AppHandle& app, const std::filesystem::path& request);

// Every `interval`, checks data_dir/session-env/tauri-selection-request. Runs until `stop`.
void watch_selection_request(std::shared_ptr<AppHandle> app, std::filesystem::path data_dir,
                             std::stop_token stop = {},
                             std::chrono::milliseconds interval = selection_poll_interval);

// Watches projects.json of the data directory (or the directory itself when the file cannot be
// watched, where the writers' lock and staging files do not count) and emits "projects-changed"
// once per burst of changes, `settle` after its first notification. Ends when the data directory
// cannot be resolved, the facility cannot be started, or `stop` is requested.
void watch_projects_file(std::shared_ptr<AppHandle> app, std::stop_token stop = {},
                         std::chrono::milliseconds settle = projects_settle_time);

// Starts both watchers for the life of the process, each waiting on a thread of its own so
// that neither holds a worker of the task runtime.
void start_background_tasks(std::shared_ptr<AppHandle> app, std::filesystem::path data_dir);

} // namespace bramm
