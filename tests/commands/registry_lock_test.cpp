#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "commands/registry_lock.hpp"

using namespace bramm;
using namespace std::chrono_literals;

namespace {

// Waits (bounded) until `lock` has `n` callers queued behind its holder.
void wait_for_waiters(const FifoLock& lock, std::uint64_t n) {
    for (int i = 0; i < 5000 && lock.waiting() < n; ++i) std::this_thread::sleep_for(1ms);
    ASSERT_EQ(lock.waiting(), n);
}

TEST(FifoLock, AdmitsWaitersInTheOrderTheyAsked) {
    FifoLock lock;
    std::mutex order_mutex;
    std::vector<int> order;
    auto holder = lock.lock();
    std::vector<std::thread> threads;
    for (int i = 0; i < 6; ++i) {
        // Each thread asks only once the previous one is queued, so the asking order is known.
        threads.emplace_back([&, i] {
            auto guard = lock.lock();
            std::lock_guard lk(order_mutex);
            order.push_back(i);
        });
        wait_for_waiters(lock, i + 1);
    }
    holder.release();
    for (auto& t : threads) t.join();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(lock.waiting(), 0u);
}

TEST(FifoLock, OneHolderAtATime) {
    FifoLock lock;
    std::atomic<int> inside{0};
    std::atomic<int> worst{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 16; ++i)
        threads.emplace_back([&] {
            for (int k = 0; k < 200; ++k) {
                auto guard = lock.lock();
                int now = ++inside;
                worst = std::max(worst.load(), now);
                --inside;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(worst.load(), 1);
}

TEST(FifoLock, ReleasedWhenTheHolderThrows) {
    FifoLock lock;
    EXPECT_THROW(
        {
            auto guard = lock.lock();
            throw std::runtime_error("task dropped");
        },
        std::runtime_error);
    std::atomic<bool> got{false};
    std::thread t([&] {
        auto guard = lock.lock();
        got = true;
    });
    t.join();
    EXPECT_TRUE(got);
}

TEST(FifoLock, MovedGuardReleasesOnce) {
    FifoLock lock;
    {
        auto a = lock.lock();
        auto b = std::move(a);
        EXPECT_EQ(b.ticket(), 0u);
        a.release(); // no effect: `a` no longer holds it
        EXPECT_EQ(lock.waiting(), 0u);
    }
    auto next = lock.lock();
    EXPECT_EQ(next.ticket(), 1u);
}

TEST(ProjectsJsonMutex, IsOneLockForTheProcess) {
    std::vector<FifoLock*> seen(8);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) threads.emplace_back([&, i] { seen[i] = &projects_json_mutex(); });
    for (auto& t : threads) t.join();
    for (auto* p : seen) EXPECT_EQ(p, &projects_json_mutex());
}

} // namespace
