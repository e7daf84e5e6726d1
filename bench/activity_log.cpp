// How long get_activity_log takes on a 1 MB and a 200 MB log, against `tail -n 20` of the same
// file in the same run. The command must not slow down as the log grows and must stay within
// twice the time of tail at 200 MB. Prints both figures and their ratio for each size.
//
// Then one wide entry, an object of 20,000 and of 80,000 members on one line, against parsing
// that line alone: the answer must be built in time linear in the entry, so the ratio stays the
// same from the smaller entry to the larger one.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "commands/dispatcher.hpp"
#include "commands/helpers.hpp"
#include "commands/runtime.hpp"
#include "shell/headless/headless_app.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Median of `runs` timings of `fn`, in microseconds.
template <class Fn> double median_us(int runs, Fn&& fn) {
    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(runs));
    for (int i = 0; i < runs; ++i) {
        auto start = Clock::now();
        fn();
        times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// A log of about `bytes` bytes of hook-script lines, with a line that is not valid UTF-8 and
// one that is not JSON now and then, and "\r\n" endings on some lines.
void write_log(const fs::path& path, std::size_t bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::string chunk;
    std::size_t written = 0;
    for (std::size_t i = 0; written < bytes; ++i) {
        chunk.clear();
        if (i % 97 == 13) {
            chunk = "{\"type\":\"hook\",\"title\":\"\xff\"}\n";
        } else if (i % 89 == 7) {
            chunk = "{\"type\":\"hook\",\"title\":\"cut\n";
        } else {
            chunk = "{\"id\":\"" + std::to_string(1700000000000000000ull + i) +
                    "\",\"timestamp\":\"12:34:56\",\"type\":\"hook\",\"title\":\"Turn count: " +
                    std::to_string(i % 40) + "\",\"detail\":\"PostToolUse hook fired\"}";
            chunk += i % 3 == 0 ? "\r\n" : "\n";
        }
        out << chunk;
        written += chunk.size();
    }
}

// Runs `tail -n 20 path` with its output thrown away; false when it could not run.
bool run_tail(const std::string& path) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const char* argv[] = {"tail", "-n", "20", path.c_str(), nullptr};
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, "tail", &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return false;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

int main() {
    char pattern[] = "/tmp/bramm-bench-activity-XXXXXX";
    if (!::mkdtemp(pattern)) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path home = pattern;
    fs::create_directories(home / "session-env");
    ::setenv("BRAMM_HOME", home.c_str(), 1);
    const fs::path log = home / "session-env" / "activity.log";

    bramm::TaskRuntime runtime(2);
    auto app = std::make_shared<bramm::HeadlessApp>();
    int status = 0;
    double command_1mb = 0;

    struct Size {
        const char* name;
        std::size_t bytes;
    };
    for (Size size : {Size{"1 MB", std::size_t(1) << 20}, Size{"200 MB", std::size_t(200) << 20}}) {
        write_log(log, size.bytes);

        std::size_t entries = 0;
        const double command = median_us(500, [&] {
            auto r = bramm::invoke_and_wait("get_activity_log", bramm::json::Value::object(), app,
                                            runtime);
            if (!r) {
                std::fprintf(stderr, "get_activity_log failed: %s\n", r.error().c_str());
                std::exit(1);
            }
            entries = bramm::json::parse(*r)->size();
        });
        bool tail_ok = true;
        const double tail = median_us(100, [&] { tail_ok = run_tail(log.string()) && tail_ok; });
        const double whole = median_us(3, [&] { (void)bramm::read_file(log); });
        if (!tail_ok) {
            std::fprintf(stderr, "tail -n 20 did not run\n");
            status = 1;
        }
        if (command_1mb == 0)
            command_1mb = command;

        const double ratio = command / tail;
        std::printf(
            "%-7s get_activity_log %9.1f us (%zu entries)   tail -n 20 %9.1f us   ratio %.3f   "
            "(whole-file read alone %.0f us)\n",
            size.name, command, entries, tail, ratio, whole);
        if (size.bytes > (std::size_t(1) << 20)) {
            std::printf("200 MB / 1 MB time of get_activity_log: %.2f\n", command / command_1mb);
            if (ratio > 2.0) {
                std::printf("FAIL: more than twice the time of tail -n 20 at 200 MB\n");
                status = 1;
            }
        }
    }

    double wide_ratio_small = 0;
    for (std::size_t members : {std::size_t(20000), std::size_t(80000)}) {
        std::string line = "{";
        for (std::size_t i = 0; i < members; ++i) {
            if (i) line += ',';
            // Written in reverse byte order of the names, as the answer does not keep them.
            line += "\"m" + std::to_string(members - i) + "\":" + std::to_string(i);
        }
        line += "}";
        {
            std::ofstream out(log, std::ios::binary | std::ios::trunc);
            out << "{\"type\":\"hook\"}\n" << line << "\n";
        }
        const double parse = median_us(5, [&] { (void)bramm::json::parse(line); });
        const double command = median_us(5, [&] {
            auto r = bramm::invoke_and_wait("get_activity_log", bramm::json::Value::object(), app,
                                            runtime);
            if (!r) {
                std::fprintf(stderr, "get_activity_log failed: %s\n", r.error().c_str());
                std::exit(1);
            }
        });
        const double ratio = command / parse;
        std::printf("wide entry of %6zu members: get_activity_log %10.1f us   parsing the line "
                    "alone %9.1f us   ratio %.2f\n",
                    members, command, parse, ratio);
        if (wide_ratio_small == 0) {
            wide_ratio_small = ratio;
        } else {
            std::printf("80,000 / 20,000 members, ratio of the ratios: %.2f\n",
                        ratio / wide_ratio_small);
            if (ratio > 2 * wide_ratio_small) {
                std::printf("FAIL: the answer grows faster than the entry\n");
                status = 1;
            }
        }
    }

    runtime.join();
    std::error_code ec;
    fs::remove_all(home, ec);
    return status;
}
