// Separate processes of the program share one data directory: the application, bramm-invoke
// run by scripts, several at once. Here many bramm-invoke processes write one registry, one
// settings file and one feature-flags file at the same time, round after round, and between the
// rounds further writers are killed with SIGKILL while they write. Every change a process
// acknowledged must still be there after its round, every file and backup must stay whole, the
// readers running beside the writers must only ever see whole files, and no staging file of a
// killed writer may outlive the next writer.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "commands/json.hpp"
#include "support/scratch.hpp"

extern char** environ;

using namespace bramm;
using namespace bramm::test;

namespace {

constexpr int rounds = 4;
constexpr int per_kind = 5;        // writers of each of the four kinds per round
constexpr int readers = 4;         // readers per round, beside the writers
constexpr int victims = 8;         // writers killed between two rounds
constexpr std::size_t padding = 256 * 1024; // so that a write takes long enough to be hit

const fs::path invoke_path = fs::path(BRAMM_BINARY_DIR) / "bin" / "bramm-invoke";

// One bramm-invoke process with its standard output on a pipe.
struct Process {
    pid_t pid = -1;
    int out = -1;
    std::string command;
    std::string args;
};

Process start(const std::string& command, const std::string& args) {
    Process p{-1, -1, command, args};
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return p;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string exe = invoke_path.string();
    char* argv[] = {exe.data(), p.command.data(), p.args.data(), nullptr};
    if (::posix_spawn(&p.pid, exe.c_str(), &actions, nullptr, argv, environ) != 0) p.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    p.out = fds[0];
    return p;
}

// How a process ended: its exit status (or -signal) and what it printed.
struct Ending {
    int status = 0;
    std::string output;
};

Ending finish(Process& p) {
    Ending e;
    char buf[4096];
    for (ssize_t n; (n = ::read(p.out, buf, sizeof buf)) > 0;) e.output.append(buf, n);
    ::close(p.out);
    int status = 0;
    ::waitpid(p.pid, &status, 0);
    e.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    while (!e.output.empty() && e.output.back() == '\n') e.output.pop_back();
    return e;
}

// True while the process has not ended (it is not reaped here).
bool running(const Process& p) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(p.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
}

std::string quoted(const std::string& s) { return json::write_compact(json::Value(s)); }

// A whole file of the trial: JSON, an object, and still holding its last member, which every
// text of it carries (the writers keep members in byte order, so "zz_end" comes last).
bool whole(const fs::path& path) {
    auto doc = json::parse(slurp(path));
    return doc && doc->is_object() && doc->contains("zz_end");
}

// The same test at a glance, for the reader that runs beside the writers: the pretty text ends
// with the last member, and a file cut short or with a hole does not.
bool looks_whole(const std::string& text) {
    return text.ends_with("\"zz_end\": true\n}") && text.find('\0') == std::string::npos;
}

// The staging files (names holding ".tmp") in a folder.
std::set<std::string> staging_files(const fs::path& dir) {
    std::set<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().find(".tmp") != std::string::npos)
            names.insert(it->path().filename().string());
    return names;
}

TEST(CrossProcessWriters, NothingLostNothingTornWithKilledWriters) {
    ASSERT_TRUE(fs::exists(invoke_path)) << invoke_path;
    ScratchHome home;
    TempDir work;
    const std::string pad(padding, 'x');
    const int seeds = per_kind; // one seed entry per setter, so setters of a round never collide
    json::Value registry = {{"defaults", {{"newProjectBase", work.path().string()},
                                          {"templatePath", "/t"}}},
                            {"padding", pad},
                            {"zz_end", true},
                            {"projects", json::Value::array()}};
    for (int j = 0; j < seeds; ++j) {
        const std::string dir = (work.path() / ("p" + std::to_string(j))).string();
        registry["projects"].push_back({{"id", "p" + std::to_string(j)},
                                        {"name", "P"},
                                        {"directory", dir},
                                        {"claudeMd", dir + "/CLAUDE.md"},
                                        {"description", "seed"},
                                        {"progressFile", dir + "/P.md"}});
    }
    home.write("projects.json", json::write_pretty(registry));
    home.write("settings.json", json::write_pretty({{"cleanupPeriodDays", 1},
                                                    {"model", "opus"},
                                                    {"padding", pad},
                                                    {"zz_end", true}}));
    home.write("tavrickbramm-features.json",
               json::write_pretty({{"version", 1}, {"padding", pad}, {"zz_end", true}}));
    const fs::path data = home.dir();
    const char* files[] = {"projects.json", "settings.json", "settings.json.bak",
                           "tavrickbramm-features.json", "tavrickbramm-features.json.bak"};

    // How long one writer takes on its own, so the kills can be spread over its writes.
    long lifetime_us = 2000;
    for (const auto& [command, args] :
         {std::pair<std::string, std::string>{"set_retention_setting", R"({"days":2})"},
          {"update_project_setting", R"({"id":"p0","key":"name","value":"P"})"}}) {
        auto t0 = std::chrono::steady_clock::now();
        Process p = start(command, args);
        ASSERT_EQ(finish(p).status, 0) << command;
        lifetime_us = std::max<long>(lifetime_us, std::chrono::duration_cast<std::chrono::microseconds>(
                                                      std::chrono::steady_clock::now() - t0)
                                                      .count());
    }

    // A reader beside the writers, as Claude Code reads settings.json: every text it meets must
    // be whole.
    std::atomic<bool> reading{false}, stop_reader{false};
    std::atomic<int> reads{0}, torn_reads{0};
    std::thread reader([&] {
        while (!stop_reader) {
            if (!reading) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            for (const char* name : files) {
                const std::string text = slurp(data / name);
                if (text.empty()) continue; // a backup not written yet
                ++reads;
                if (!looks_whole(text)) ++torn_reads;
            }
        }
    });

    std::mt19937 rng(20261216);
    int processes = 2, kills = 0, mid_write = 0, left_staged = 0, lost = 0, torn = 0, failed = 0;
    std::set<std::string> created; // ids of acknowledged scaffolds, all rounds
    auto check_files = [&](const std::string& when) {
        for (const char* name : files) {
            if (std::string(name).ends_with(".bak") && !fs::exists(data / name)) continue;
            if (!whole(data / name)) {
                ++torn;
                ADD_FAILURE() << when << ": " << name << " is not whole";
            }
        }
    };

    for (int r = 0; r < rounds; ++r) {
        if (r > 0) {
            // Writers of every kind, one after the other, each killed with SIGKILL: half of them
            // the moment a staging file of theirs appears (in the middle of a write), the others
            // at a random moment of their life.
            reading = true;
            for (int v = 0; v < victims; ++v) {
                const std::string tag = "v" + std::to_string(r) + "-" + std::to_string(v);
                const auto known = staging_files(data);
                Process p;
                switch (v % 4) {
                case 0: p = start("set_retention_setting", R"({"days":9999})"); break;
                case 1: p = start("set_retention_configured", R"({"value":false})"); break;
                case 2:
                    p = start("update_project_setting",
                              R"({"id":"p0","key":"tags","value":[)" + quoted(tag) + "]}");
                    break;
                default:
                    p = start("scaffold_project",
                              R"({"name":"V","id":)" + quoted(tag) + R"(,"description":"v","directory":)" +
                                  quoted((work.path() / tag).string()) + "}");
                }
                ++processes;
                if (v < victims / 2) {
                    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(3);
                    bool staged = false;
                    while (!staged && std::chrono::steady_clock::now() < give_up && running(p)) {
                        for (const auto& name : staging_files(data)) staged |= !known.contains(name);
                        if (!staged) std::this_thread::sleep_for(std::chrono::microseconds(100));
                    }
                    if (staged) ++mid_write;
                } else {
                    std::this_thread::sleep_for(
                        std::chrono::microseconds(static_cast<long>(rng() % lifetime_us)));
                }
                ::kill(p.pid, SIGKILL);
                if (finish(p).status == -SIGKILL) ++kills;
            }
            reading = false;
            check_files("after the kills before round " + std::to_string(r));
            left_staged += static_cast<int>(staging_files(data).size());
        }

        struct Sent {
            Process process;
            std::string expect; // what an acknowledged change leaves behind
            int seed = -1;      // the seed entry a setter changes
        };
        std::vector<Sent> sent;
        reading = true;
        for (int j = 0; j < per_kind; ++j) {
            const std::string id = "r" + std::to_string(r) + "s" + std::to_string(j);
            sent.push_back({start("scaffold_project",
                                  R"({"name":"N","id":)" + quoted(id) + R"(,"description":"d","directory":)" +
                                      quoted((work.path() / id).string()) + "}"),
                            id});
            const std::string value = "r" + std::to_string(r) + "-" + std::to_string(j);
            sent.push_back({start("update_project_setting", R"({"id":"p)" + std::to_string(j) +
                                                                R"(","key":"description","value":)" +
                                                                quoted(value) + "}"),
                            value, j});
            const int days = 100 * (r + 1) + j;
            sent.push_back({start("set_retention_setting", R"({"days":)" + std::to_string(days) + "}"),
                            std::to_string(days)});
            sent.push_back({start("set_retention_configured", j % 2 ? R"({"value":true})" : R"({"value":false})"),
                            j % 2 ? "true" : "false"});
        }
        for (int k = 0; k < readers; ++k)
            sent.push_back({k % 2 ? start("get_projects", "{}") : start("get_retention_setting", "{}"), ""});
        processes += static_cast<int>(sent.size());

        std::map<std::string, std::set<std::string>> acked; // command -> acknowledged values
        std::map<int, std::string> descriptions;            // seed -> acknowledged description
        for (auto& s : sent) {
            Ending e = finish(s.process);
            const std::string& command = s.process.command;
            if (command == "get_projects" || command == "get_retention_setting") {
                // A reader that met a half-written file fails to parse it (the registry) or
                // falls back to the default (the settings).
                if (e.status != 0 || e.output == "36500") {
                    ++torn;
                    ADD_FAILURE() << "round " << r << ": " << command << " read " << e.output;
                }
                continue;
            }
            if (e.status != 0) {
                ++failed;
                ADD_FAILURE() << "round " << r << ": " << command << " " << s.process.args
                              << " answered " << e.output;
                continue;
            }
            acked[command].insert(s.expect);
            if (command == "scaffold_project") created.insert(s.expect);
            if (command == "update_project_setting")
                descriptions[s.seed] = s.expect;
        }

        reading = false;
        check_files("after round " + std::to_string(r));
        auto reg = json::parse(slurp(data / "projects.json"));
        std::set<std::string> listed;
        std::map<std::string, std::string> description_of;
        if (reg && reg->contains("projects"))
            for (const auto& entry : (*reg)["projects"]) {
                listed.insert(entry.value("id", ""));
                description_of[entry.value("id", "")] = entry.value("description", "");
            }
        for (const auto& id : created)
            if (!listed.contains(id)) {
                ++lost;
                ADD_FAILURE() << "round " << r << ": project " << id << " was acknowledged but is not listed";
            }
        for (const auto& [seed, value] : descriptions)
            if (description_of["p" + std::to_string(seed)] != value) {
                ++lost;
                ADD_FAILURE() << "round " << r << ": description " << value << " of p" << seed
                              << " was acknowledged but the entry holds "
                              << description_of["p" + std::to_string(seed)];
            }
        // One key per file: the last writer of the round wins, and it must be one whose
        // answer was success.
        auto settings = json::parse(slurp(data / "settings.json"));
        const std::string days = settings ? json::write_compact(settings->value("cleanupPeriodDays", json::Value())) : "";
        if (!acked["set_retention_setting"].contains(days) || !settings || settings->value("model", "") != "opus") {
            ++lost;
            ADD_FAILURE() << "round " << r << ": settings.json holds cleanupPeriodDays " << days;
        }
        auto features = json::parse(slurp(data / "tavrickbramm-features.json"));
        const std::string flag = features ? json::write_compact(features->value("retentionConfigured", json::Value())) : "";
        if (!acked["set_retention_configured"].contains(flag)) {
            ++lost;
            ADD_FAILURE() << "round " << r << ": the features file holds retentionConfigured " << flag;
        }
    }

    stop_reader = true;
    reader.join();
    if (torn_reads > 0) ADD_FAILURE() << torn_reads << " of " << reads << " reads met a partial file";
    torn += torn_reads;

    // Every writer after the last kills removed what the killed ones had left half done.
    const auto stale_names = staging_files(data);
    const int stale = static_cast<int>(stale_names.size());
    for (const auto& name : stale_names) ADD_FAILURE() << "staging file left behind: " << name;

    std::printf("cross-process writers: %d processes, %d rounds, %d kills (%d mid-write, %d "
                "staging files left by them), %d failed, %d lost, %d torn (%d reads beside "
                "them), %d stale\n",
                processes, rounds, kills, mid_write, left_staged, failed, lost, torn, reads.load(),
                stale);
    EXPECT_GT(mid_write, 0) << "no kill met a write";
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(stale, 0);
}

} // namespace
