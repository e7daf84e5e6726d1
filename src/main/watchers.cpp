#include "watchers.hpp"

#include <condition_variable>
#include <mutex>
#include <thread>

#include <unistd.h>

#include "commands/helpers.hpp"
#include "commands/registry_lock.hpp"
#include "main/windows.hpp"
#include "shell/file_watch.hpp"

namespace bramm {

namespace fs = std::filesystem;

namespace {

// Sleeps for `duration`; false when `stop` was requested meanwhile.
bool sleep_for(std::chrono::milliseconds duration, std::stop_token stop) {
    std::mutex m;
    std::condition_variable_any cv;
    std::unique_lock lock(m);
    cv.wait_for(lock, stop, duration, [] { return false; });
    return !stop.stop_requested();
}

// The files writers keep beside the data files, which change when nothing was published: the
// lock files (created by the first writer, opened by every one) and the staging files.
bool is_writers_own(std::string_view name) {
    return is_lock_file_name(name) || is_staging_file_name(name);
}

} // namespace

void check_selection_request(AppHandle& app, const fs::path& request) {
    std::error_code ec;
    if (!fs::exists(request, ec)) return;
    const std::string selector(selector_label);
    if (app.window_exists(selector)) {
        (void)app.show(selector);
        (void)app.set_focus(selector);
    } else {
        (void)app.create_window(selector_window_centred());
    }
    // unlink, not remove: a directory of that name is a request that cannot be deleted.
    (void)::unlink(request.c_str());
}

void watch_selection_request(std::shared_ptr<AppHandle> app, fs::path data_dir,
                             std::stop_token stop, std::chrono::milliseconds interval) {
    const fs::path request = data_dir / "session-env" / "tauri-selection-request";
    while (sleep_for(interval, stop)) check_selection_request(*app, request);
}

void watch_projects_file(std::shared_ptr<AppHandle> app, std::stop_token stop,
                         std::chrono::milliseconds settle) {
    auto dir = resolve_data_dir();
    if (!dir) return;
    const fs::path path = *dir / "projects.json";
    auto created = FileWatcher::create();
    if (!created) return;
    FileWatcher& watcher = **created;
    std::stop_callback on_stop(stop, [&] { watcher.close(); });

    if (!watcher.watch(path) && path.has_parent_path())
        (void)watcher.watch(path.parent_path(), is_writers_own);

    for (;;) {
        if (!watcher.wait()) return;
        if (!sleep_for(settle, stop)) return;
        watcher.drain();
        app->emit_all("projects-changed");
    }
}

void start_background_tasks(std::shared_ptr<AppHandle> app, fs::path data_dir) {
    std::thread(watch_selection_request, app, std::move(data_dir), std::stop_token{},
                selection_poll_interval)
        .detach();
    std::thread(watch_projects_file, app, std::stop_token{}, projects_settle_time).detach();
}

} // namespace bramm
