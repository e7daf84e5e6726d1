#include "registry_lock.hpp"

#include <cerrno>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "helpers.hpp"

namespace bramm {

FifoLock::Guard::Guard(Guard&& other) noexcept
    : m_lock(std::exchange(other.m_lock, nullptr)), m_ticket(other.m_ticket) {}

FifoLock::Guard& FifoLock::Guard::operator=(Guard&& other) noexcept {
    if (this != &other) {
        release();
        m_lock = std::exchange(other.m_lock, nullptr);
        m_ticket = other.m_ticket;
    }
    return *this;
}

FifoLock::Guard::~Guard() { release(); }

void FifoLock::Guard::release() {
    if (m_lock) std::exchange(m_lock, nullptr)->unlock();
}

FifoLock::Guard FifoLock::lock() {
    std::unique_lock lk(m_mutex);
    const std::uint64_t ticket = m_next_ticket++;
    m_turn.wait(lk, [&] { return m_serving == ticket; });
    m_held = true;
    if (m_observer) m_observer(ticket);
    return Guard(this, ticket);
}

std::optional<FifoLock::Guard>
FifoLock::lock_until(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lk(m_mutex);
    const std::uint64_t ticket = m_next_ticket++;
    // At the deadline the turn is still taken when it has come just then.
    if (!m_turn.wait_until(lk, deadline, [&] { return m_serving == ticket; })) {
        m_abandoned.insert(ticket);
        return std::nullopt;
    }
    m_held = true;
    if (m_observer)
        m_observer(ticket);
    return Guard(this, ticket);
}

void FifoLock::unlock() {
    {
        std::lock_guard lk(m_mutex);
        m_held = false;
        ++m_serving;
        while (m_abandoned.erase(m_serving))
            ++m_serving;
    }
    // Every waiter checks whether its ticket is now served; only that one proceeds.
    m_turn.notify_all();
}

std::uint64_t FifoLock::waiting() const {
    std::lock_guard lk(m_mutex);
    // Tickets handed out but not yet released, less the current holder if there is one and
    // those whose askers gave up.
    return m_next_ticket - m_serving - (m_held ? 1 : 0) - m_abandoned.size();
}

void FifoLock::set_admission_observer(std::function<void(std::uint64_t)> observer) {
    std::lock_guard lk(m_mutex);
    m_observer = std::move(observer);
}

FifoLock& projects_json_mutex() {
    // Leaked on purpose: tasks still running at exit may hold or wait for it.
    static FifoLock* const lock = new FifoLock();
    return *lock;
}

DataFileLock::DataFileLock(DataFileLock&& other) noexcept
    : m_turn(std::move(other.m_turn)), m_fd(std::exchange(other.m_fd, -1)) {}

DataFileLock& DataFileLock::operator=(DataFileLock&& other) noexcept {
    if (this != &other) {
        release();
        m_turn = std::move(other.m_turn);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

DataFileLock::~DataFileLock() { release(); }

void DataFileLock::release() {
    // Closing the only descriptor of the lock file drops its lock.
    if (m_fd >= 0) ::close(std::exchange(m_fd, -1));
    m_turn.release();
}

namespace {

// The lock file opened for locking, or -1. Non-blocking open: something other than a file in
// its place (a named pipe) must not hold the writer up.
int open_lock_file(const std::filesystem::path& lock) {
    constexpr int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | flags, 0666);
    // A lock file that another user created and this one may only read still serves.
    if (fd < 0 && errno == EACCES) fd = ::open(lock.c_str(), O_RDONLY | flags);
    return fd;
}

constexpr std::string_view lock_suffix = ".lock";

// "5 s", or "300 ms" for a wait that is no whole number of seconds.
std::string duration_text(std::chrono::milliseconds wait) {
    if (wait.count() % 1000 == 0)
        return std::to_string(wait.count() / 1000) + " s";
    return std::to_string(wait.count()) + " ms";
}

} // namespace

Result<DataFileLock> lock_data_file(FifoLock& queue, const std::filesystem::path& file,
                                    std::chrono::milliseconds wait) {
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + wait;
    std::filesystem::path lock = file;
    lock += lock_suffix;
    auto timed_out = [&] {
        return fail("timed out after " + duration_text(wait) + " waiting for the lock '" +
                    path_text(lock) + "', held by another writer; " + path_text(file.filename()) +
                    " was not changed");
    };
    auto turn = queue.lock_until(deadline);
    if (!turn)
        return timed_out();
    int fd = open_lock_file(lock);
    // The lock is asked for without waiting, again and again, so that the wait can end: a
    // blocking flock would wait for as long as the holder likes.
    for (auto pause = std::chrono::milliseconds(1); fd >= 0;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            break;
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK) {
            ::close(std::exchange(fd, -1));
            break;
        }
        const auto now = clock::now();
        if (now >= deadline) {
            ::close(fd);
            return timed_out();
        }
        std::this_thread::sleep_for(std::min<clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
    if (fd >= 0) remove_stale_staging(file);
    return DataFileLock(std::move(*turn), fd);
}

Result<DataFileLock> lock_registry(const std::filesystem::path& data_dir) {
    return lock_data_file(projects_json_mutex(), data_dir / "projects.json");
}

bool is_lock_file_name(std::string_view name) {
    return name.size() > lock_suffix.size() && name.ends_with(lock_suffix);
}

} // namespace bramm
