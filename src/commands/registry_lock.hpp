#pragma once

// The lock that serialises this process's own read-modify-write cycles on projects.json.
//
// Users: update_project_setting, scaffold_project, import_session (around their final read,
// change and write of the file) and export_project (around its project lookup). get_projects,
// launch_claude_session and the early duplicate checks read the file without it.
//
//     auto guard = projects_json_mutex().lock();   // waits its turn, first come first served
//     ... read, change, write projects.json ...
//                                                   // released when `guard` goes out of scope,
//                                                   // on every path (returns, exceptions)

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>

#include "result.hpp"

namespace bramm {

// A mutual-exclusion lock that admits waiters strictly in the order in which they asked
// (a ticket lock). One holder at a time; guards nothing but what its users agree on.
class FifoLock {
  public:
    // Holds the lock until destroyed (or release()d). Movable, not copyable.
    class Guard {
      public:
        Guard(Guard&& other) noexcept;
        Guard& operator=(Guard&& other) noexcept;
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        ~Guard();

        // Gives the lock to the next waiter now; later calls and the destructor do nothing.
        void release();
        // The place in line this holder was given (0 for the first ever); tickets are handed out
        // in asking order, so admissions in ticket order are admissions in arrival order.
        std::uint64_t ticket() const { return m_ticket; }

      private:
        friend class FifoLock;
        Guard(FifoLock* lock, std::uint64_t ticket) : m_lock(lock), m_ticket(ticket) {}
        FifoLock* m_lock;
        std::uint64_t m_ticket;
    };

    FifoLock() = default;
    FifoLock(const FifoLock&) = delete;
    FifoLock& operator=(const FifoLock&) = delete;

    // Waits until every earlier asker has been admitted and has released, then holds the lock.
    Guard lock();
    // The same, but gives up at `deadline` (nothing held) and leaves the line: later askers are
    // admitted as if it had never asked.
    std::optional<Guard> lock_until(std::chrono::steady_clock::time_point deadline);

    // How many callers are waiting now (the holder not counted).
    std::uint64_t waiting() const;

    // Called with each holder's ticket at the moment it is admitted, under the lock's own
    // bookkeeping mutex; for tests that check the order of admission. Empty to remove.
    void set_admission_observer(std::function<void(std::uint64_t ticket)> observer);

  private:
    void unlock();

    mutable std::mutex m_mutex;
    std::condition_variable m_turn;
    std::uint64_t m_next_ticket = 0;
    std::uint64_t m_serving = 0;
    bool m_held = false;
    std::set<std::uint64_t> m_abandoned; // tickets of askers that gave up, skipped when reached
    std::function<void(std::uint64_t)> m_observer;
};

// The one process-wide lock over <data dir>/projects.json: created on first use (exactly once,
// also when several threads ask at the same time) and never destroyed.
FifoLock& projects_json_mutex();

// How long a writer waits for a data file's lock (its turn in this process and the lock file)
// before it gives up. A writer holds the lock for one read, change and replace of a small file,
// at most about a second even with every retry of the replacement; a holder that keeps it
// longer is stuck (a writer stopped with Ctrl-Z, a hung script), and waiting on would leave the
// caller without an answer.
inline constexpr std::chrono::seconds data_file_lock_wait{5};

// A writer's hold on a data file that several processes of the program may change at once
// (projects.json, settings.json, tavrickbramm-features.json), from before its read until after
// its write:
//
//     auto hold = lock_data_file(queue, data_dir / "settings.json");
//     if (!hold) return fail("<command>: " + hold.error());   // nothing was written
//     ... read, change, replace the file ...
//                                    // released when `hold` goes out of scope
//
// It is this process's turn in `queue` (first come, first served) and then an exclusive lock
// (flock) on the lock file "<file>.lock" beside the file, which every process of the program
// takes the same way. The lock lives in a file of its own because the data files are replaced by
// rename (a lock on the file itself would stay on the replaced copy) and must keep their bytes;
// the lock file is created once, never written, and no reader looks at it. The system drops the
// lock when its holder dies, so a killed writer never blocks the next one; one that lives on
// without letting go makes the next one give up after `wait`.
//
// Once held, the staging files that an earlier writer left beside the file (one killed between
// writing and renaming them) are removed: every writer stages under the lock, so none of them
// can still be in use.
class DataFileLock {
  public:
    DataFileLock(DataFileLock&& other) noexcept;
    DataFileLock& operator=(DataFileLock&& other) noexcept;
    DataFileLock(const DataFileLock&) = delete;
    DataFileLock& operator=(const DataFileLock&) = delete;
    ~DataFileLock();

    // Releases the lock file, then gives the turn to the next waiter of this process.
    void release();
    // False when the lock file could not be opened or locked (its folder is missing or not
    // writable): the writer then goes on in its turn of this process alone, and its own read or
    // write reports what is wrong with the folder.
    bool across_processes() const { return m_fd >= 0; }

  private:
    friend Result<DataFileLock> lock_data_file(FifoLock& queue, const std::filesystem::path& file,
                                               std::chrono::milliseconds wait);
    DataFileLock(FifoLock::Guard turn, int fd) : m_turn(std::move(turn)), m_fd(fd) {}
    FifoLock::Guard m_turn;
    int m_fd;
};

// Waits at most `wait` in all for the turn and the lock file. When the time is up: "timed out
// after 5 s waiting for the lock '<file>.lock', held by another writer; <file name> was not
// changed", for the caller to put its command's name before.
Result<DataFileLock> lock_data_file(FifoLock& queue, const std::filesystem::path& file,
                                    std::chrono::milliseconds wait = data_file_lock_wait);

// <data dir>/projects.json, in projects_json_mutex()'s order.
Result<DataFileLock> lock_registry(const std::filesystem::path& data_dir);

// True for the name of a data file's lock file, "<file>.lock": it is never a change of the file.
bool is_lock_file_name(std::string_view name);

} // namespace bramm
