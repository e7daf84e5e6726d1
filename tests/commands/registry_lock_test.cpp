#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include <set>
#include <string>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "commands/registry_lock.hpp"
#include "support/scratch.hpp"

using namespace bramm;
using namespace bramm::test;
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

// A child process that takes the data-file lock, tells the parent through `ready`, then holds it
// for `hold` (or until killed) and drops a marker file just before releasing it.
pid_t hold_in_child(const fs::path& file, std::chrono::milliseconds hold, int ready) {
    pid_t pid = ::fork();
    if (pid == 0) {
        FifoLock queue;
        auto held = lock_data_file(queue, file);
        const char yes = held.across_processes() ? 'y' : 'n';
        (void)!::write(ready, &yes, 1);
        std::this_thread::sleep_for(hold);
        std::FILE* marker = std::fopen((file.string() + ".released").c_str(), "w");
        if (marker) std::fclose(marker);
        ::_exit(0);
    }
    return pid;
}

struct LockEnding {
    const char* name;
    bool kill_holder;
};

class DataFileLockAcrossProcesses : public testing::TestWithParam<LockEnding> {};

TEST_P(DataFileLockAcrossProcesses, WaitsForTheOtherProcessUntilItReleasesOrDies) {
    ScratchHome home;
    const fs::path file = home.write("settings.json", "{\"a\": 1}");
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t child = hold_in_child(file, 400ms, fds[1]);
    ASSERT_GT(child, 0);
    char held = 0;
    ASSERT_EQ(::read(fds[0], &held, 1), 1);
    ASSERT_EQ(held, 'y');
    if (GetParam().kill_holder) {
        ASSERT_EQ(::kill(child, SIGKILL), 0);
    }

    FifoLock queue;
    const auto asked = std::chrono::steady_clock::now();
    auto mine = lock_data_file(queue, file);
    const auto waited = std::chrono::steady_clock::now() - asked;
    EXPECT_TRUE(mine.across_processes());
    if (GetParam().kill_holder) {
        EXPECT_LT(waited, 300ms) << "a dead holder's lock is dropped at once";
        EXPECT_FALSE(fs::exists(home.dir() / "settings.json.released"));
    } else {
        EXPECT_TRUE(fs::exists(home.dir() / "settings.json.released")) << "admitted while held";
    }
    mine.release();
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(fds[0]);
    ::close(fds[1]);

    // The lock lives in a file of its own; the data file keeps its bytes.
    EXPECT_EQ(home.read("settings.json"), "{\"a\": 1}");
    EXPECT_TRUE(fs::exists(home.dir() / "settings.json.lock"));
}

INSTANTIATE_TEST_SUITE_P(Endings, DataFileLockAcrossProcesses,
                         testing::Values(LockEnding{"Released", false}, LockEnding{"Killed", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DataFileLock, RemovesWhatKilledWritersStagedAndNothingElse) {
    ScratchHome home;
    // settings.json kept in a dotfiles folder: its staging files live there, the backup's here.
    home.write("dotfiles/settings.json", "{}");
    fs::create_symlink(home.dir() / "dotfiles" / "settings.json", home.dir() / "settings.json");
    const std::set<std::string> stale = {"dotfiles/settings.json.tmp",
                                         "dotfiles/settings.json.tmp.4242.7",
                                         "settings.json.tmp.4242.9", // from before it was a link
                                         "settings.json.bak.tmp.4242.8", "settings.json.bak.tmp"};
    const std::set<std::string> kept = {"dotfiles/settings.json.tmpl", "dotfiles/settings.json.tmp.x",
                                        "dotfiles/settings.json.tmp.1.2.3", "projects.json.tmp.1.2",
                                        "settings.json.bak"};
    for (const auto& name : stale) home.write(name, "half");
    for (const auto& name : kept) home.write(name, "keep");
    FifoLock queue;
    {
        auto held = lock_data_file(queue, home.dir() / "settings.json");
        ASSERT_TRUE(held.across_processes());
    }
    for (const auto& name : stale) EXPECT_FALSE(fs::exists(home.dir() / name)) << name;
    for (const auto& name : kept) EXPECT_EQ(home.read(name), "keep") << name;
    EXPECT_EQ(home.read("dotfiles/settings.json"), "{}");
}

TEST(DataFileLock, AMissingFolderLeavesTheTurnOfThisProcessAlone) {
    ScratchHome home;
    FifoLock queue;
    auto held = lock_data_file(queue, home.dir() / "not-there" / "settings.json");
    EXPECT_FALSE(held.across_processes());
    EXPECT_EQ(queue.waiting(), 0u);
    EXPECT_FALSE(fs::exists(home.dir() / "not-there"));
}

} // namespace
