#pragma once

// What launch_claude_session needs from the system, behind one seam so that tests can stand in
// a directory test that never answers and a short wait instead of the real three seconds.

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "result.hpp"

namespace bramm {

struct LaunchPlatform {
    // Whether the project directory exists (any kind of entry, links followed). May block for
    // as long as the file system takes; it runs on a thread of its own and is never cancelled.
    std::function<bool(const std::string& directory)> directory_exists;
    // How long the launch waits for that answer before calling the directory unresponsive.
    std::chrono::milliseconds reachability_wait{3000};
    // Opens a new terminal window running the launch script; detached, never waited for. The
    // error text follows "failed to spawn terminal: ".
    std::function<Result<void>(const std::filesystem::path& script)> open_terminal;

    // The real file system test, three seconds and the user's terminal emulator.
    static LaunchPlatform system();
};

// The platform the command uses now.
LaunchPlatform current_launch_platform();

// Replaces the platform for the lifetime of the guard (tests).
class ScopedLaunchPlatform {
  public:
    explicit ScopedLaunchPlatform(LaunchPlatform platform);
    ~ScopedLaunchPlatform();
    ScopedLaunchPlatform(const ScopedLaunchPlatform&) = delete;
    ScopedLaunchPlatform& operator=(const ScopedLaunchPlatform&) = delete;

  private:
    LaunchPlatform m_previous;
};

// Writes a launch script that only this user can change. The temporary folder is shared: an
// earlier script of ours with the same name is replaced, but a file or link that someone else
// put there is never written through. On failure, the system's text.
Result<void> write_launch_script(const std::filesystem::path& path, std::string_view text);

} // namespace bramm
