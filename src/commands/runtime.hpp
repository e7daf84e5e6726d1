#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace bramm {

// The shared multi-threaded task runtime: detached tasks on a pool of worker threads.
class TaskRuntime {
  public:
    explicit TaskRuntime(std::size_t threads = 0); // 0: a size suited to the machine
    ~TaskRuntime();                                // waits for running tasks
    TaskRuntime(const TaskRuntime&) = delete;
    TaskRuntime& operator=(const TaskRuntime&) = delete;

    // Starts `task` on a worker; nothing waits for it and nothing cancels it. An exception that
    // escapes a task is caught and dropped.
    void spawn(std::function<void()> task);

    // Waits until every task spawned so far has finished and stops the workers.
    void join();

  private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace bramm
