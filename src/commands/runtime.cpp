#include "runtime.hpp"

#include <algorithm>
#include <thread>

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>

namespace bramm {

struct TaskRuntime::Impl {
    explicit Impl(std::size_t threads) : pool(threads) {}
    asio::thread_pool pool;
};

TaskRuntime::TaskRuntime(std::size_t threads) {
    // Tasks may block on file I/O, the registry lock and child processes, so the pool is sized
    // for waiting rather than for the number of cores.
    if (threads == 0) threads = std::max<std::size_t>(8, 2 * std::thread::hardware_concurrency());
    m_impl = std::make_unique<Impl>(threads);
}

TaskRuntime::~TaskRuntime() { join(); }

void TaskRuntime::spawn(std::function<void()> task) {
    asio::post(m_impl->pool, [task = std::move(task)] {
        try {
            task();
        } catch (...) {
            // A task answers its own call; nothing may escape onto a worker.
        }
    });
}

void TaskRuntime::join() { m_impl->pool.join(); }

} // namespace bramm
