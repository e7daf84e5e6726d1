// The safe replacement promises that settings.json and the feature-flags file hold either their
// old or their new text, whenever the writer dies. A child process rewrites both in a loop
// through the dispatcher and is killed with SIGKILL at random moments; after each kill both
// files and their backups must hold one of the texts the writer can produce.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <thread>

#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include "commands/json.hpp"
#include "commands/runtime.hpp"
#include "support/scratch.hpp"

using namespace bramm;
using namespace bramm::test;

namespace {

constexpr int kills = 250;

const std::string settings_before = R"json({"model": "opus", "cleanupPeriodDays": 1,
 "env": {"B": "2", "A": "caf\u00e9 \ud83d\ude00"}, "big": 18446744073709551615,
 "small": -9223372036854775808, "ratio": 0.25, "hooks": {"PostToolUse": [{"matcher": ".*"}]}})json";
const std::string features_before = R"json({"version": 2, "future": {"z": [1, 2]}})json";

// The pretty text the writer produces for `doc` with `key` set to `value`.
std::string rewritten(const std::string& doc, const char* key, const json::Value& value) {
    json::Value v = json::parse(doc).value();
    v[key] = value;
    return json::write_pretty(v);
}

// Loops forever in the child: alternately 7 and 30 days, false and true, counting finished
// rounds in `rounds` (shared with the parent). The commands run as tasks, on a runtime of the
// child's own (the forked child has none of the parent's worker threads).
[[noreturn]] void writer(int ready_fd, std::atomic<long>* rounds) {
    TaskRuntime runtime(1);
    auto invoke = [&](const char* name, const char* args) {
        return invoke_and_wait(name, json::parse(args).value(), nullptr, runtime);
    };
    const char ready = 'r';
    (void)!::write(ready_fd, &ready, 1);
    for (long i = 0;; ++i) {
        auto days = invoke("set_retention_setting", i % 2 ? R"({"days":30})" : R"({"days":7})");
        auto flag =
            invoke("set_retention_configured", i % 2 ? R"({"value":true})" : R"({"value":false})");
        if (!days || !flag)
            ::_exit(3);
        rounds->fetch_add(1);
    }
}

// How long one round of the writer takes here (both files, each flushed to disk).
std::chrono::microseconds round_time() {
    ScratchHome scratch;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(call("set_retention_setting", R"({"days":7})"));
        EXPECT_TRUE(call("set_retention_configured", R"({"value":true})"));
    }
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                 start) /
           6;
}

TEST(SafeReplaceKill, FilesHoldTheOldOrTheNewTextAfterEveryKill) {
    // Each writer is killed at a random moment within about two rounds, after it has finished
    // 0, 1 or 2 rounds, so that the kills meet every step of the loop even on a busy machine.
    const long max_delay_us = std::max<long>(1000, 2 * round_time().count());
    ScratchHome home;
    home.write("settings.json", settings_before);
    home.write("tavrickbramm-features.json", features_before);

    const std::set<std::string> settings_texts = {
        settings_before, rewritten(settings_before, "cleanupPeriodDays", 7),
        rewritten(settings_before, "cleanupPeriodDays", 30)};
    const std::set<std::string> features_texts = {
        features_before, rewritten(features_before, "retentionConfigured", false),
        rewritten(features_before, "retentionConfigured", true)};

    auto* rounds = static_cast<std::atomic<long>*>(::mmap(nullptr, sizeof(std::atomic<long>),
                                                          PROT_READ | PROT_WRITE,
                                                          MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(rounds, MAP_FAILED);
    new (rounds) std::atomic<long>(0);

    std::mt19937 rng(12345);
    int torn = 0;
    for (int k = 0; k < kills; ++k) {
        int pipe_fds[2];
        ASSERT_EQ(::pipe(pipe_fds), 0);
        const long rounds_before = rounds->load();
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipe_fds[0]);
            writer(pipe_fds[1], rounds);
        }
        ::close(pipe_fds[1]);
        char ready = 0;
        ASSERT_EQ(::read(pipe_fds[0], &ready, 1), 1);
        ::close(pipe_fds[0]);
        const long wait_for = static_cast<long>(rng() % 3);
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (rounds->load() < rounds_before + wait_for &&
               std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        ASSERT_GE(rounds->load(), rounds_before + wait_for) << "the writer made no progress";
        std::this_thread::sleep_for(
            std::chrono::microseconds(static_cast<long>(rng() % max_delay_us)));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself with status " << status;

        const std::pair<const char*, const std::set<std::string>*> files[] = {
            {"settings.json", &settings_texts},
            {"settings.json.bak", &settings_texts},
            {"tavrickbramm-features.json", &features_texts},
            {"tavrickbramm-features.json.bak", &features_texts}};
        for (const auto& [name, texts] : files) {
            if (!fs::exists(home.dir() / name) && std::string(name).ends_with(".bak"))
                continue;
            const std::string text = home.read(name);
            if (!texts->contains(text)) {
                ++torn;
                ADD_FAILURE() << "kill " << k << ": " << name << " holds " << text;
            }
        }
    }
    std::printf("%d kills, %d torn files (%ld rounds written in all; one round about %ld us)\n",
                kills, torn, rounds->load(), max_delay_us / 2);
    EXPECT_EQ(torn, 0);
    ::munmap(rounds, sizeof(std::atomic<long>));
}

} // namespace
