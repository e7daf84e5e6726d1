/*
 * Implements FileWatcher on Linux inotify, with an eventfd whose only job is to wake a blocked
 * wait. watch records each inotify watch in the Watch list: a directory is watched directly, a
 * file through its parent directory filtered to the file's name. read_pending drains the inotify
 * descriptor and matches every event against that list. wait polls both descriptors and returns
 * true only when a drained batch held a relevant event, otherwise it polls again. close writes to
 * the eventfd so a poll in another thread returns and the watcher stays closed.
 */
#include "file_watch.hpp"

#include <cerrno>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include "commands/helpers.hpp"

namespace bramm {

// Pairs an inotify watch descriptor with what counts under it. Several records may share one
// descriptor, because inotify returns the same descriptor when the same directory is added twice.
struct FileWatcher::Watch {
    int wd;
    std::string name;  // empty: the whole directory; else only this entry of it
    NameFilter ignore; // for the whole directory: entries that do not count

    // The descriptor must match first. A file watch then accepts only its own entry name. A
    // directory watch accepts nameless events, which concern the directory itself, and named ones
    // unless the ignore filter returns true.
    bool concerns(int event_wd, const std::string& entry) const {
        if (event_wd != wd)
            return false;
        if (!name.empty())
            return name == entry;
        return entry.empty() || !ignore || !ignore(entry);
    }
};

namespace {
// Besides content and attribute changes, this covers creations, deletions and moves, which is how
// a file replaced by renaming another onto its name is noticed.
constexpr std::uint32_t entry_events = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE |
                                       IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
}

// Both descriptors are non-blocking and close-on-exec. If eventfd fails, errno is saved before the
// inotify descriptor is closed, because close may overwrite errno.
Result<std::unique_ptr<FileWatcher>> FileWatcher::create() {
    int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) return fail(describe_errno(errno));
    int wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake < 0) {
        int err = errno;
        ::close(fd);
        return fail(describe_errno(err));
    }
    return std::unique_ptr<FileWatcher>(new FileWatcher(fd, wake));
}

FileWatcher::FileWatcher(int inotify_fd, int wake_fd)
    : m_fd(inotify_fd), m_wake(wake_fd), m_watches(std::make_unique<std::vector<Watch>>()) {}

FileWatcher::~FileWatcher() {
    ::close(m_fd);
    ::close(m_wake);
}

// status follows symbolic links, so a missing path or a dangling link fails here. For a
// non-directory, the parent (or "." for a bare name such as "notes.txt") is watched with
// IN_ONLYDIR, and the record keeps only the filename. For example, "/etc/app.conf" becomes a watch
// on "/etc" filtered to "app.conf". The ignore filter is kept only for directory watches.
Result<void> FileWatcher::watch(const std::filesystem::path& path, NameFilter ignore) {
    std::error_code ec;
    auto status = std::filesystem::status(path, ec);
    if (ec) return fail(describe_error(ec));
    std::filesystem::path dir = path;
    std::string name;
    if (!std::filesystem::is_directory(status)) {
        dir = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
        name = path.filename().string();
    }
    int wd = ::inotify_add_watch(m_fd, dir.c_str(), entry_events | IN_ONLYDIR);
    if (wd < 0) return fail(describe_errno(errno));
    m_watches->push_back({wd, name, name.empty() ? std::move(ignore) : NameFilter{}});
    // A file kept elsewhere and linked here changes where it lives: watch that entry too.
    if (!name.empty()) {
        // When resolve_links gives a different path, the target's directory is watched as well,
        // filtered to the target's name. A failure to add this second watch is ignored, and the
        // first watch still stands.
        const std::filesystem::path target = resolve_links(path);
        if (target != path) {
            const std::filesystem::path target_dir =
                target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
            int twd = ::inotify_add_watch(m_fd, target_dir.c_str(), entry_events | IN_ONLYDIR);
            if (twd >= 0)
                m_watches->push_back({twd, target.filename().string(), {}});
        }
    }
    return {};
}

// Reads until read reports no data; the descriptor is non-blocking, so an empty queue ends the
// loop instead of blocking. Each record is walked by its variable length, the header size plus
// ev->len name bytes. Every queued event is consumed even after a relevant one is found, so the
// next wait starts from an empty queue.
bool FileWatcher::read_pending() {
    bool relevant = false;
    // The alignment lets records be read through inotify_event pointers, and 16 KiB holds many
    // records per read call.
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n <= 0) break;
        for (char* p = buffer; p < buffer + n;) {
            auto* ev = reinterpret_cast<inotify_event*>(p);
            std::string entry = ev->len ? std::string(ev->name) : std::string();
            if (ev->mask & IN_Q_OVERFLOW) relevant = true; // an error report counts as a change
            for (const auto& w : *m_watches)
                if (w.concerns(ev->wd, entry))
                    relevant = true;
            p += sizeof(inotify_event) + ev->len;
        }
    }
    return relevant;
}

// The timeout becomes an absolute deadline once, so polling again after ignored events or EINTR
// never stretches the total wait. For example, a 500 ms wait with an ignored event at 200 ms polls
// again with about 300 ms left. Without a timeout, poll gets -1 and blocks until something
// arrives. A readable wake descriptor wins over pending inotify data.
bool FileWatcher::wait(std::optional<std::chrono::milliseconds> timeout) {
    auto deadline = timeout ? std::chrono::steady_clock::now() + *timeout
                            : std::chrono::steady_clock::time_point::max();
    for (;;) {
        if (m_closed) return false;
        int ms = -1;
        if (timeout) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            // A negative remainder means the deadline has passed; zero still polls once without
            // blocking.
            if (left.count() < 0) return false;
            ms = static_cast<int>(left.count());
        }
        pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_wake, POLLIN, 0}};
        int r = ::poll(fds, 2, ms);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return false;
        // The eventfd is never read back, so it stays readable, and setting m_closed makes every
        // later call return false before polling.
        if (fds[1].revents) {
            m_closed = true;
            return false;
        }
        if (r == 0) return false;
        if (read_pending()) return true;
    }
}

bool FileWatcher::drain() { return read_pending(); }

// The flag is set before the write, so a wait that has not reached poll yet returns at its
// m_closed check.
void FileWatcher::close() {
    m_closed = true;
    std::uint64_t one = 1;
    (void)!::write(m_wake, &one, sizeof one);
}

bool FileWatcher::closed() const { return m_closed; }

} // namespace bramm
