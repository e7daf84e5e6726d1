// What scaffold_project and import_session share: a registry that has nowhere to list the new
// project is refused before anything is written, and the files they create are whole or absent
// whenever the command is killed, so that running it again gives the same result.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <thread>

#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include "commands/dispatcher.hpp"
#include "commands/runtime.hpp"
#include "support/scratch.hpp"

using namespace bramm;
using namespace bramm::test;

namespace {

struct Creator {
    const char* command;
    // The call's arguments for a project "P" with the id "p" in `directory`.
    std::string (*args)(const std::string& directory, const std::string& description);
};

std::string scaffold_args(const std::string& directory, const std::string& description) {
    return json::write_compact(json::Value{
        {"name", "P"}, {"id", "p"}, {"directory", directory}, {"description", description}});
}

std::string import_args(const std::string& directory, const std::string& description) {
    return json::write_compact(json::Value{
        {"directory", directory}, {"name", "P"}, {"id", "p"}, {"description", description}});
}

const Creator creators[] = {{"scaffold_project", scaffold_args}, {"import_session", import_args}};

// Every file and folder below `root`, with the content of the files.
std::map<std::string, std::string> tree(const fs::path& root) {
    std::map<std::string, std::string> out;
    if (!fs::exists(root)) return out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(e.path(), root).string();
        out[name] = e.is_directory() ? "<dir>" : slurp(e.path());
    }
    return out;
}

TEST(NewProject, RegistryWithoutAProjectsListIsRefusedBeforeAnythingIsWritten) {
    const std::string registries[] = {
        R"([[],{"newProjectBase":"/b","templatePath":"/t"}])",
        R"({"projects":{}})",
        R"({"defaults":{"newProjectBase":"/b","templatePath":"/t"}})",
        "null",
        "42",
    };
    for (const Creator& c : creators) {
        for (const std::string& registry : registries) {
            SCOPED_TRACE(std::string(c.command) + " on " + registry);
            ScratchHome home;
            TempDir work;
            home.write("projects.json", registry);
            home.write("templates/CLAUDE.md.template", "# {{PROJECT_NAME}}\n");
            const auto data_before = tree(home.dir());
            const fs::path dir = work.path() / "new" / "p";

            auto r = call(c.command, c.args(dir.string(), "d"));
            ASSERT_FALSE(r) << *r;
            EXPECT_EQ(r.error(), std::string(c.command) +
                                     ": projects.json has no \"projects\" list; the project was "
                                     "not registered");
            EXPECT_FALSE(fs::exists(work.path() / "new"));
            EXPECT_EQ(tree(home.dir()), data_before);
        }
    }
}

// One creating call in a child process that is killed at a random moment; the child runs the
// call through the dispatcher on a runtime of its own (a forked child has none of the parent's
// threads).
struct KillTrial {
    const Creator& creator;
    std::string directory;
    std::string description;
};

// Runs the call in a child that tells `ready_fd` just before it starts, and ends with status 0
// when the call succeeded.
[[noreturn]] void run_child(const KillTrial& t, int ready_fd) {
    TaskRuntime runtime(1);
    auto args = json::parse(t.creator.args(t.directory, t.description)).value();
    const char ready = 'r';
    (void)!::write(ready_fd, &ready, 1);
    auto r = invoke_and_wait(t.creator.command, std::move(args), nullptr, runtime);
    ::_exit(r ? 0 : 3);
}

// How long one call takes here, each on an empty folder and the registry `registry`.
std::chrono::microseconds call_time(const KillTrial& t, const ScratchHome& home,
                                    const std::string& registry) {
    std::chrono::microseconds total{0};
    for (int i = 0; i < 3; ++i) {
        fs::remove_all(t.directory);
        home.write("projects.json", registry);
        auto start = std::chrono::steady_clock::now();
        auto r = call(t.creator.command, t.creator.args(t.directory, t.description));
        EXPECT_TRUE(r) << r.error();
        total += std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - start);
    }
    fs::remove_all(t.directory);
    return total / 3;
}

TEST(NewProject, KilledCallLeavesWholeOrAbsentFilesAndRunsAgainToTheSameResult) {
    constexpr int kills_per_command = 25;
    // Large enough that writing it takes a while: a template for CLAUDE.md, a description for
    // the first fragment (and the registry entry).
    const std::string big(2 << 20, 'x');
    int torn = 0, refused_reruns = 0, trials = 0;
    std::mt19937 rng(4242);

    for (const Creator& c : creators) {
        ScratchHome home;
        TempDir work;
        const std::string empty_registry = R"({"projects":[]})";
        home.write("templates/CLAUDE.md.template", "# {{PROJECT_NAME}}\n" + big + "\n");
        const bool scaffold = std::string_view(c.command) == "scaffold_project";
        KillTrial trial{c, (work.path() / "p").string(), scaffold ? "d" : big};

        // What an undisturbed call leaves: the files and the registry.
        const auto took = call_time(trial, home, empty_registry);
        home.write("projects.json", empty_registry);
        ASSERT_TRUE(call(c.command, c.args(trial.directory, trial.description)));
        const auto whole = tree(trial.directory);
        const std::string whole_registry = home.read("projects.json");
        fs::remove_all(trial.directory);

        const long max_delay_us = std::max<long>(1000, static_cast<long>(took.count() * 12 / 10));
        for (int k = 0; k < kills_per_command; ++k, ++trials) {
            fs::remove_all(trial.directory);
            home.write("projects.json", empty_registry);
            int pipe_fds[2];
            ASSERT_EQ(::pipe(pipe_fds), 0);
            pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                ::close(pipe_fds[0]);
                run_child(trial, pipe_fds[1]);
            }
            ::close(pipe_fds[1]);
            char ready = 0;
            ASSERT_EQ(::read(pipe_fds[0], &ready, 1), 1);
            ::close(pipe_fds[0]);
            std::this_thread::sleep_for(std::chrono::microseconds(rng() % max_delay_us));
            ::kill(child, SIGKILL);
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);

            // Every file is either missing or whole; nothing else lies in the project folder.
            for (const auto& [name, content] : tree(trial.directory)) {
                auto expected = whole.find(name);
                if (expected == whole.end() || expected->second != content) {
                    ++torn;
                    ADD_FAILURE() << c.command << " kill " << k << ": " << name << " holds "
                                  << content.size() << " bytes";
                }
            }
            // Run again: the same files and one registry entry, as an undisturbed call leaves.
            auto again = call(c.command, c.args(trial.directory, trial.description));
            if (!again) {
                // The killed call may have got as far as registering the project.
                const bool duplicate =
                    again.error() == std::string(c.command) + ": project with ID 'p' already exists";
                if (!(duplicate && home.read("projects.json") == whole_registry)) {
                    ++refused_reruns;
                    ADD_FAILURE() << c.command << " kill " << k << ": the run again failed with "
                                  << again.error().substr(0, 300);
                    continue;
                }
            }
            EXPECT_EQ(tree(trial.directory), whole) << c.command << " kill " << k;
            EXPECT_EQ(home.read("projects.json"), whole_registry) << c.command << " kill " << k;
        }
    }
    std::printf("%d kills, %d torn files, %d runs again refused\n", trials, torn, refused_reruns);
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(refused_reruns, 0);
}

} // namespace
