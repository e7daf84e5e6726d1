#include "registry_lock.hpp"

#include <utility>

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

} // namespace bramm
