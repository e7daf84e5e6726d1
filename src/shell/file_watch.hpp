#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "commands/result.hpp"

namespace bramm {

// The file-change facility: non-recursive watches on files or directories whose notifications
// queue up on one channel. A watched file keeps being watched when another file is moved onto
// its name (it is watched through its folder, filtered to its name).
class FileWatcher {
  public:
    static Result<std::unique_ptr<FileWatcher>> create();
    ~FileWatcher();
    FileWatcher(const FileWatcher&) = delete;
    FileWatcher& operator=(const FileWatcher&) = delete;

    // Tells, from an entry's name, that what happens to it is no change worth reporting.
    using NameFilter = std::function<bool(std::string_view name)>;

    // Watches an existing file (writes, attribute changes, creation, deletion, replacement) or
    // directory (the same for every entry directly in it, except the entries `ignore` names).
    // Fails when the path does not exist.
    Result<void> watch(const std::filesystem::path& path, NameFilter ignore = {});

    // Waits for the next notification. True when one arrived; false when the timeout passed or
    // the watcher was closed. Without a timeout it waits until a notification or close().
    bool wait(std::optional<std::chrono::milliseconds> timeout = std::nullopt);
    // Discards every notification that has arrived; true when there was at least one.
    bool drain();
    // Wakes a waiting wait() and makes every later one return false at once.
    void close();
    bool closed() const;

  private:
    FileWatcher(int inotify_fd, int wake_fd);
    // Reads what is queued; true when a notification concerns a watched path.
    bool read_pending();

    struct Watch;
    int m_fd;
    int m_wake;
    std::unique_ptr<std::vector<Watch>> m_watches;
    std::atomic<bool> m_closed{false};
};

} // namespace bramm
