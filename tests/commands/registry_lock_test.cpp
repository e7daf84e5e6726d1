#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include <future>
#include <map>
#include <optional>
#include <set>
#include <string>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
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
    // Polls about once a millisecond for roughly 5 s at most; a failed ASSERT here returns only
    // from this helper.
    for (int i = 0; i < 5000 && lock.waiting() < n; ++i) std::this_thread::sleep_for(1ms);
    ASSERT_EQ(lock.waiting(), n);
}

TEST(FifoLock, AdmitsWaitersInTheOrderTheyAsked) {
    FifoLock lock;
    std::mutex order_mutex;
    std::vector<int> order;
    // Held first, so all six threads must queue behind it.
    auto holder = lock.lock();
    std::vector<std::thread> threads;
    for (int i = 0; i < 6; ++i) {
        // Each thread asks only once the previous one is queued, so the asking order is known.
        threads.emplace_back([&, i] {
            auto guard = lock.lock();
            std::lock_guard lk(order_mutex);
            order.push_back(i);
        });
        // The next thread starts only after this one is counted as waiting, which fixes the asking
        // order.
        wait_for_waiters(lock, i + 1);
    }
    holder.release();
    for (auto& t : threads) t.join();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    // waiting() counts only queued askers, so it drops to 0 once all have passed.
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
                // Any moment with inside above 1 would push worst past 1.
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
    // If the throwing guard had not released, this thread would block and the join would never
    // return.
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
        // A fresh lock hands out ticket 0 first, and the move carries that ticket to b.
        EXPECT_EQ(b.ticket(), 0u);
        a.release(); // no effect: `a` no longer holds it
        EXPECT_EQ(lock.waiting(), 0u);
    }
    auto next = lock.lock();
    // Ticket 1 is admitted at once, so the pair a and b released the lock and took only one ticket
    // between them.
    EXPECT_EQ(next.ticket(), 1u);
}

TEST(FifoLock, AnAskerThatGivesUpLeavesTheLine) {
    FifoLock lock;
    auto holder = lock.lock();
    std::optional<FifoLock::Guard> gave_up;
    std::thread impatient(
        [&] { gave_up = lock.lock_until(std::chrono::steady_clock::now() + 50ms); });
    wait_for_waiters(lock, 1);
    std::atomic<bool> admitted{false};
    std::thread patient([&] {
        auto guard = lock.lock();
        admitted = true;
    });
    impatient.join();
    EXPECT_FALSE(gave_up);
    // After the impatient caller leaves, only the patient one is queued.
    wait_for_waiters(lock, 1);
    EXPECT_FALSE(admitted);
    // The ticket of the one that gave up is passed over, not waited for.
    holder.release();
    patient.join();
    EXPECT_TRUE(admitted);
    EXPECT_EQ(lock.waiting(), 0u);
    auto next = lock.lock_until(std::chrono::steady_clock::now());
    ASSERT_TRUE(next) << "a free lock is taken even at the deadline";
    // Tickets went 0 to the holder, 1 to the impatient caller, 2 to the patient caller, so the
    // next is 3.
    EXPECT_EQ(next->ticket(), 3u);
}

TEST(ProjectsJsonMutex, IsOneLockForTheProcess) {
    std::vector<FifoLock*> seen(8);
    std::vector<std::thread> threads;
    // All threads ask at once, so the first call's initialization races with the rest.
    for (int i = 0; i < 8; ++i) threads.emplace_back([&, i] { seen[i] = &projects_json_mutex(); });
    for (auto& t : threads) t.join();
    for (auto* p : seen) EXPECT_EQ(p, &projects_json_mutex());
}

// A child process that takes the data-file lock, tells the parent through `ready`, then holds it
// for `hold` (or until killed) and drops a marker file just before releasing it.
pid_t hold_in_child(const fs::path& file, std::chrono::milliseconds hold, int ready) {
    // The child uses a FifoLock of its own, so only the file lock is shared with the parent. It
    // reports 'y' only when that lock spans processes, and it ends with _exit so that no
    // test-framework teardown runs in the copy.
    pid_t pid = ::fork();
    if (pid == 0) {
        FifoLock queue;
        auto held = lock_data_file(queue, file);
        const char yes = held && held->across_processes() ? 'y' : 'n';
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
    // Blocks until the child holds the lock, so the parent's request always comes after it.
    ASSERT_EQ(::read(fds[0], &held, 1), 1);
    ASSERT_EQ(held, 'y');
    if (GetParam().kill_holder) {
        // A killed child never writes the marker and never runs its guard's release.
        ASSERT_EQ(::kill(child, SIGKILL), 0);
    }

    FifoLock queue;
    const auto asked = std::chrono::steady_clock::now();
    auto mine = lock_data_file(queue, file);
    const auto waited = std::chrono::steady_clock::now() - asked;
    ASSERT_TRUE(mine) << mine.error();
    EXPECT_TRUE(mine->across_processes());
    if (GetParam().kill_holder) {
        // Well under the child's 400 ms hold, so the parent did not wait out the hold.
        EXPECT_LT(waited, 300ms) << "a dead holder's lock is dropped at once";
        EXPECT_FALSE(fs::exists(home.dir() / "settings.json.released"));
    } else {
        // The child drops the marker just before it releases, so a marker here means the parent
        // waited.
        EXPECT_TRUE(fs::exists(home.dir() / "settings.json.released")) << "admitted while held";
    }
    mine->release();
    int status = 0;
    // Reaps the child in both cases.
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
    // settings.json becomes a link into dotfiles: staging files of the data file sit beside the
    // link's target, and those of the backup sit beside the link.
    fs::create_symlink(home.dir() / "dotfiles" / "settings.json", home.dir() / "settings.json");
    // Stale names are the bare ".tmp" or ".tmp" with two numeric parts. Kept names differ in
    // suffix or part count, belong to another data file, or are the real backup.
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
        // The guard goes out of scope here, so the checks below run with the lock released.
        auto held = lock_data_file(queue, home.dir() / "settings.json");
        ASSERT_TRUE(held && held->across_processes());
    }
    for (const auto& name : stale) EXPECT_FALSE(fs::exists(home.dir() / name)) << name;
    for (const auto& name : kept) EXPECT_EQ(home.read(name), "keep") << name;
    EXPECT_EQ(home.read("dotfiles/settings.json"), "{}");
}

TEST(DataFileLock, AMissingFolderLeavesTheTurnOfThisProcessAlone) {
    ScratchHome home;
    FifoLock queue;
    // The parent folder is absent, so the lock file cannot be made: the guard holds only this
    // process's turn, and that turn is back by the time it is checked.
    auto held = lock_data_file(queue, home.dir() / "not-there" / "settings.json");
    ASSERT_TRUE(held);
    EXPECT_FALSE(held->across_processes());
    EXPECT_EQ(queue.waiting(), 0u);
    // Taking the lock does not create the folder.
    EXPECT_FALSE(fs::exists(home.dir() / "not-there"));
}

// Another process that has taken a lock file and does not let go (a writer stopped with
// Ctrl-Z, a hung script): a child that locks it the way every writer does and then sleeps until
// it is killed, which the destructor does.
class StuckHolder {
  public:
    // The pipe makes the constructor wait until the child has tried the lock. If pipe or fork
    // fails, holding() stays false.
    explicit StuckHolder(const fs::path& lock) {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
            // A blocking exclusive flock; the child reports whether it got it.
            const char yes = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
            (void)!::write(ready[1], &yes, 1);
            // Sleeps until a signal kills it; SIGKILL from let_go ends it.
            for (;;)
                ::pause();
        }
        char got = 0;
        if (m_pid > 0 && ::read(ready[0], &got, 1) == 1)
            m_holding = got == 'y';
        ::close(ready[0]);
        ::close(ready[1]);
    }
    ~StuckHolder() { let_go(); }
    bool holding() const { return m_holding; }
    // Safe to call twice: m_pid is set to -1 after the first kill and wait, so the destructor does
    // nothing afterwards.
    void let_go() {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

  private:
    pid_t m_pid = -1;
    bool m_holding = false;
};

// Every file below `root` with its content.
std::map<std::string, std::string> contents(const fs::path& root) {
    // Maps each path relative to root to its content, with directories as "<dir>", for
    // before/after comparison.
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        out[fs::relative(e.path(), root).string()] = e.is_directory() ? "<dir>" : slurp(e.path());
    return out;
}

struct StuckCase {
    const char* name;
    const char* command;
    const char* args; // {work}: a folder outside the data directory
    const char* file; // the data file whose lock is held
    // Pairs of a path relative to the home and the text written there before the lock is taken.
    std::vector<std::pair<const char*, const char*>> setup;
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const StuckCase& c, std::ostream* os) {
    *os << c.name;
}

const char* const demo_registry =
    R"({"defaults":{"newProjectBase":"/p","templatePath":"/t"},"projects":[)"
    R"({"claudeMd":"/w/CLAUDE.md","description":"","directory":"/w","id":"demo",)"
    R"("name":"Demo","progressFile":"/w/P.md","requireDocumentation":true}]})";

class StuckLock : public testing::TestWithParam<StuckCase> {};

// Called as the window calls it (invoke_handler on the window's thread), a writer whose lock
// another process keeps gives the thread back at once, gives up after the bound with a text
// naming the lock file, and leaves the data directory as it was.
TEST_P(StuckLock, GivesUpInBoundedTimeNamingTheLockAndWritesNothing) {
    const StuckCase& c = GetParam();
    ScratchHome home;
    TempDir work;
    for (auto [relative, text] : c.setup)
        home.write(relative, text);
    const fs::path lock = home.dir() / (std::string(c.file) + ".lock");
    StuckHolder holder(lock);
    ASSERT_TRUE(holder.holding());
    // Taken after the holder created the lock file, so that file is in both snapshots.
    const auto before = contents(home.dir());

    std::string args = c.args;
    // Replaces the first "{work}", 6 characters, with the temporary folder.
    if (auto at = args.find("{work}"); at != std::string::npos)
        args.replace(at, 6, work.path().string());
    // Shared because respond is stored as a copyable callback and a promise cannot be copied.
    auto promise = std::make_shared<std::promise<Result<std::string>>>();
    auto future = promise->get_future();
    Call call;
    call.name = c.command;
    call.payload = *json::parse(args);
    call.app = std::make_shared<HeadlessApp>();
    call.respond = [promise](Result<std::string> r) { promise->set_value(std::move(r)); };

    const auto asked = std::chrono::steady_clock::now();
    std::promise<void> returned;
    auto given_back = returned.get_future();
    std::thread window([&] {
        invoke_handler(std::move(call), test_runtime());
        returned.set_value();
    });
    // invoke_handler must hand the work off and return within 1 s while the lock is held.
    const bool window_free = given_back.wait_for(1s) == std::future_status::ready;
    // Waits up to the lock bound plus 5 s for the response.
    const bool answered = future.wait_for(data_file_lock_wait + 5s) == std::future_status::ready;
    const auto took = std::chrono::steady_clock::now() - asked;
    // Never hang the suite: once the holder lets go, whatever still waits goes on.
    holder.let_go();
    window.join();
    EXPECT_TRUE(window_free) << c.command << " held the window's thread while it waited";
    ASSERT_TRUE(answered) << c.command << " gave no answer within "
                          << (data_file_lock_wait + 5s).count() << " s while the lock was held";
    auto answer = future.get();
    ASSERT_FALSE(answer) << *answer;
    EXPECT_EQ(answer.error(), std::string(c.command) + ": timed out after " +
                                  std::to_string(data_file_lock_wait.count()) +
                                  " s waiting for the lock '" + lock.string() +
                                  "', held by another writer; " + c.file + " was not changed");
    // The time taken must fall between the bound minus 100 ms and the bound plus 2 s.
    EXPECT_GE(took, data_file_lock_wait - 100ms) << "a lock held for a moment is waited for";
    EXPECT_LT(took, data_file_lock_wait + 2s);
    // No staging file, backup or change may remain anywhere under the home.
    EXPECT_EQ(contents(home.dir()), before);
}

// Five writers over three data files: three registry writers on projects.json, one on
// settings.json and one on the feature file.
INSTANTIATE_TEST_SUITE_P(
    Writers, StuckLock,
    testing::Values(StuckCase{"SettingChange",
                              "update_project_setting",
                              R"({"id":"demo","key":"name","value":"x"})",
                              "projects.json",
                              {{"projects.json", demo_registry}}},
                    StuckCase{"Scaffold",
                              "scaffold_project",
                              R"({"name":"N","id":"n","directory":"{work}/n","description":""})",
                              "projects.json",
                              {{"projects.json", demo_registry}}},
                    StuckCase{"Import",
                              "import_session",
                              R"({"directory":"{work}","name":"N","id":"n","description":""})",
                              "projects.json",
                              {{"projects.json", demo_registry}}},
                    StuckCase{"Retention",
                              "set_retention_setting",
                              R"({"days":7})",
                              "settings.json",
                              {{"settings.json", R"({"cleanupPeriodDays": 30})"}}},
                    StuckCase{"RetentionConfigured",
                              "set_retention_configured",
                              R"({"value":true})",
                              "tavrickbramm-features.json",
                              {{"tavrickbramm-features.json", R"({"version": 1})"}}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
