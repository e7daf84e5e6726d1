#include "registry_lock.hpp"

#include <cerrno>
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

void FifoLock::unlock() {
    {
        std::lock_guard lk(m_mutex);
        m_held = false;
        ++m_serving;
    }
    // Every waiter checks whether its ticket is now served; only that one proceeds.
    m_turn.notify_all();
}

std::uint64_t FifoLock::waiting() const {
    std::lock_guard lk(m_mutex);
    // Tickets handed out but not yet released, less the current holder if there is one.
    return m_next_ticket - m_serving - (m_held ? 1 : 0);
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

} // namespace

DataFileLock lock_data_file(FifoLock& queue, const std::filesystem::path& file) {
    auto turn = queue.lock();
    std::filesystem::path lock = file;
    lock += ".lock";
    int fd = open_lock_file(lock);
    if (fd >= 0) {
        int r;
        while ((r = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (r != 0) ::close(std::exchange(fd, -1));
    }
    if (fd >= 0) remove_stale_staging(file);
    return DataFileLock(std::move(turn), fd);
}

DataFileLock lock_registry(const std::filesystem::path& data_dir) {
    return lock_data_file(projects_json_mutex(), data_dir / "projects.json");
}

} // namespace bramm
