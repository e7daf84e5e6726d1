// launch_claude_session: writes a small launch script to the temporary folder and opens it in a
// new terminal window, for a project in its directory with its CLAUDE_PROJECT* variables set.

#include "session_launch.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "commands.hpp"
#include "engine_runner.hpp"
#include "helpers.hpp"
#include "project_registry.hpp"
#include "terminal_launcher.hpp"

namespace bramm {

namespace {

// A function-local static, so the mutex exists on first use; it guards every read and swap of
// platform_slot.
std::mutex& platform_mutex() {
    static std::mutex m;
    return m;
}

// Filled from LaunchPlatform::system() on first call; ScopedLaunchPlatform may replace it, always
// under platform_mutex.
LaunchPlatform& platform_slot() {
    static LaunchPlatform platform = LaunchPlatform::system();
    return platform;
}

// What the launch takes from the project's registry entry.
struct LaunchTarget {
    std::string id;
    std::string directory;
    std::string claude_md;
};

// Gives an empty string when the member is missing or is not a string, so an entry without
// "directory" skips the reachability test in launch_claude_session.
std::string string_member(const json::Value& entry, const char* name) {
    auto it = entry.find(name);
    return it != entry.end() && it->is_string() ? it->get<std::string>() : std::string();
}

Result<LaunchTarget> look_up_project(const std::string& id) {
    auto data_dir = resolve_data_dir();
    if (!data_dir) return fail("Cannot find home directory: " + data_dir.error());
    auto document = read_registry_document(*data_dir);
    // The error's stage picks the message, so a missing or unreadable projects.json reads
    // differently from malformed JSON.
    if (!document) {
        const char* what = document.error().stage == RegistryLoadError::Stage::Read
                               ? "launch_claude_session: failed to read projects.json: "
                               : "launch_claude_session: failed to parse projects.json: ";
        return fail(what + document.error().message);
    }
    const json::Value* entry = find_project_entry(*document, id);
    if (!entry) return fail("Project '" + id + "' not found in projects.json");
    return LaunchTarget{id, string_member(*entry, "directory"), string_member(*entry, "claudeMd")};
}

// Races the directory test against the platform's wait. The test runs on a thread of its own,
// which is left to finish by itself when the wait runs out.
Result<void> check_reachable(const LaunchPlatform& platform, const std::string& directory) {
    const std::string not_responding =
        "Project directory '" + directory +
        "' is not responding (drive may not be mounted). Mount the vault and try again.";
    // Held by a shared_ptr so the detached thread can still set the value after this function has
    // returned on a timeout.
    auto answer = std::make_shared<std::promise<bool>>();
    std::future<bool> exists = answer->get_future();
    try {
        // The test and the directory are captured by value, so the thread refers to nothing of the
        // caller's once the wait gives up.
        std::thread([test = platform.directory_exists, directory, answer] {
            try {
                answer->set_value(test(directory));
            } catch (...) {
                answer->set_exception(std::current_exception());
            }
        }).detach();
    } catch (const std::system_error&) {
        // If no thread can be started, the directory is reported as not responding rather than
        // tested on this thread.
        return fail(not_responding);
    }
    // A timeout returns at once while the detached thread keeps running; its late answer goes into
    // the shared promise and is discarded.
    if (exists.wait_for(platform.reachability_wait) != std::future_status::ready)
        return fail(not_responding);
    bool found = false;
    try {
        // get() rethrows anything the test threw, which is also reported as not responding.
        found = exists.get();
    } catch (...) {
        return fail(not_responding);
    }
    if (!found)
        return fail("Project directory '" + directory +
                    "' not found. If this project is on an encrypted vault, mount it first.");
    return {};
}

// A line break ends the script's line early, and a NUL cuts the value short: the shell would
// run something other than what the registry says.
bool breaks_the_line(std::string_view text) {
    using namespace std::string_view_literals;
    // The sv literal keeps the NUL inside the set; a plain string literal would end at it and only
    // test for \r and \n.
    return text.find_first_of("\r\n\0"sv) != std::string_view::npos;
}

Result<void> check_values(const LaunchTarget& target) {
    // Checked in this order, so the first bad value named is directory, then project id, then
    // claudeMd; line breaks and NULs get the same metacharacter message.
    const std::pair<const char*, const std::string*> values[] = {
        {"directory", &target.directory},
        {"project id", &target.id},
        {"claudeMd", &target.claude_md},
    };
    for (const auto& [label, value] : values)
        if (contains_shell_metachar(*value) || breaks_the_line(*value))
            return fail(std::string("Invalid ") + label +
                        " value: contains shell metacharacters");
    return {};
}

// A value as one single-quoted shell word: nothing inside is expanded.
std::string shell_quote(std::string_view value) {
    std::string out = "'";
    for (char c : value) {
        // Each quote closes the word, adds an escaped quote and reopens it: it's becomes
        // 'it'\''s'.
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

// Without a target the script only runs the command. With one, every step is joined by &&, so a
// failed cd stops the launch; "cd --" keeps a directory starting with "-" from being read as an
// option.
std::string launch_script_text(std::string_view command, const std::optional<LaunchTarget>& target) {
    std::string line;
    if (target) {
        line += "cd -- " + shell_quote(target->directory) + " && ";
        line += "export CLAUDE_PROJECT=" + shell_quote(target->id) + " && ";
        line += "export CLAUDE_PROJECT_DIR=" + shell_quote(target->directory) + " && ";
        line += "export CLAUDE_PROJECT_CLAUDE_MD=" + shell_quote(target->claude_md) + " && ";
    }
    line += command;
    return "#!/bin/sh\n" + line + "\n";
}

std::string launch_script_name() {
    // The name holds the process id and the nanoseconds within the current second, so it repeats
    // within a process only by chance; a clock before the epoch gives 0, and write_launch_script
    // handles a name that is already taken.
    auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    long long nanos = 0;
    if (since_epoch.count() >= 0)
        nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count() %
                1'000'000'000LL;
    return "tavrickbramm_launch_" + std::to_string(::getpid()) + "-" + std::to_string(nanos) +
           ".sh";
}

fs::path temp_folder() {
    // An unset or empty TMPDIR falls back to /tmp.
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? fs::path(tmp) : fs::path("/tmp");
}

// The id as a quoted text with escapes, as the result text shows it.
std::string debug_quoted(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    auto unicode_escape = [](unsigned value) {
        std::string digits;
        do {
            digits.insert(digits.begin(), hex[value % 16]);
            value /= 16;
        } while (value);
        return "\\u{" + digits + "}";
    };
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\0': out += "\\0"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                out += unicode_escape(c);
            } else if (c == 0xC2 && i + 1 < text.size() &&
                       static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                       static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
                out += unicode_escape(static_cast<unsigned char>(text[++i])); // C1 controls
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

} // namespace

Result<void> write_launch_script(const fs::path& path, std::string_view text) {
    for (int attempt = 0;; ++attempt) {
        // O_EXCL with O_NOFOLLOW refuses any existing entry, a link included, so nothing is
        // written through a file already there; mode 0700, less the umask, limits the script to
        // its owner.
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
        if (fd >= 0) {
            std::size_t done = 0;
            while (done < text.size()) {
                ssize_t n = ::write(fd, text.data() + done, text.size() - done);
                // An interrupted write is retried with the same offset.
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) {
                    // errno is saved before close, which may change it.
                    int err = errno;
                    ::close(fd);
                    return fail(describe_errno(err));
                }
                done += static_cast<std::size_t>(n);
            }
            if (::close(fd) != 0) return fail(describe_errno(errno));
            return {};
        }
        int err = errno;
        struct stat st{};
        // Only on the first attempt, and only when the existing entry (not followed if a link) is
        // a regular file owned by this effective user, is it unlinked and the open retried once;
        // every other case returns the open's own error.
        if (err != EEXIST || attempt > 0 || ::lstat(path.c_str(), &st) != 0 ||
            !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || ::unlink(path.c_str()) != 0)
            return fail(describe_errno(err));
    }
}

LaunchPlatform LaunchPlatform::system() {
    LaunchPlatform platform;
    // The error_code overload reports errors as false instead of throwing.
    platform.directory_exists = [](const std::string& directory) {
        std::error_code ec;
        return fs::exists(fs::path(directory), ec);
    };
    platform.reachability_wait = std::chrono::seconds(3);
    platform.open_terminal = [](const fs::path& script) { return bramm::open_terminal(script); };
    return platform;
}

LaunchPlatform current_launch_platform() {
    std::lock_guard lock(platform_mutex());
    // A copy is returned, so a launch uses one platform throughout even if a guard swaps the slot
    // meanwhile.
    return platform_slot();
}

ScopedLaunchPlatform::ScopedLaunchPlatform(LaunchPlatform platform) {
    std::lock_guard lock(platform_mutex());
    // The replaced platform is kept and restored by the destructor, so nested guards must end in
    // reverse order.
    m_previous = std::exchange(platform_slot(), std::move(platform));
}

ScopedLaunchPlatform::~ScopedLaunchPlatform() {
    std::lock_guard lock(platform_mutex());
    platform_slot() = std::move(m_previous);
}

Result<std::string> launch_claude_session(const std::string& mode,
                                          const std::optional<std::string>& project_id) {
    std::string command;
    // Only these three modes are known; they choose the claude command line, and anything else
    // fails before the registry is read.
    if (mode == "continue")
        command = "claude --continue";
    else if (mode == "resume")
        command = "claude --resume";
    else if (mode == "new")
        command = "claude";
    else
        return fail("Unknown mode: " + mode);

    const LaunchPlatform platform = current_launch_platform();
    std::optional<LaunchTarget> target;
    if (project_id) {
        auto found = look_up_project(*project_id);
        if (!found) return fail(found.error());
        // An empty registry directory skips the reachability test.
        if (!found->directory.empty())
            if (auto reachable = check_reachable(platform, found->directory); !reachable)
                return fail(reachable.error());
        // Values are checked after the reachability test, so an unreachable directory is reported
        // even when its value is also invalid.
        if (auto valid = check_values(*found); !valid) return fail(valid.error());
        target = std::move(*found);
    }

    // The script is left in the temporary folder: the terminal reads it after this function has
    // returned.
    fs::path script = temp_folder() / launch_script_name();
    if (auto written = write_launch_script(script, launch_script_text(command, target)); !written)
        return fail("launch_claude_session: failed to write launch script: " + written.error());

    if (auto opened = platform.open_terminal(script); !opened)
        return fail("launch_claude_session: failed to spawn terminal: " + opened.error());

    // The id is shown escaped inside Some(...); without one the text ends (project=None), as in
    // "Launched claude (project=None)".
    return "Launched " + command + " (project=" +
           (project_id ? "Some(" + debug_quoted(*project_id) + ")" : std::string("None")) + ")";
}

} // namespace bramm
