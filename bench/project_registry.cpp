// get_projects on a registry of 10,000 entries, beside a plain read and parse of the same file
// with the JSON library.

#include <benchmark/benchmark.h>

#include "ratio_reporter.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "commands/commands.hpp"
#include "commands/json.hpp"

namespace fs = std::filesystem;

namespace {

// Every even entry sets requireDocumentation to true, and every tenth entry also has "vault", so
// the entries do not all share one member set.
constexpr int entries = 10000;
fs::path g_home;

std::string registry_text() {
    bramm::json::Value projects = bramm::json::Value::array();
    for (int i = 0; i < entries; ++i) {
        const std::string id = "project-" + std::to_string(i);
        const std::string dir = "/home/dev/work/" + id;
        bramm::json::Value entry = {
            {"id", id},
            {"name", "Project " + std::to_string(i)},
            {"directory", dir},
            {"claudeMd", dir + "/CLAUDE.md"},
            {"description", "A project with a description of ordinary length, number " + std::to_string(i)},
            {"progressFile", dir + "/PROJECT-" + std::to_string(i) + "-DEVELOPMENT-PROGRESS.md"},
            {"requireDocumentation", i % 2 == 0},
            {"tags", bramm::json::Value::array({"work", "cpp"})},
        };
        if (i % 10 == 0) entry["vault"] = "vault-" + std::to_string(i) + ".hc";
        projects.push_back(entry);
    }
    bramm::json::Value doc = {{"projects", projects},
                              {"defaults", {{"newProjectBase", "/home/dev/projects"},
                                            {"templatePath", "/home/dev/.claude/templates/CLAUDE.md.template"}}}};
    // The document is written pretty-printed, so the file has the spacing a person would see and
    // both benchmarks parse that text.
    return bramm::json::write_pretty(doc);
}

void BM_PlainParse(benchmark::State& state) {
    const fs::path file = g_home / "projects.json";
    // The file is opened and read inside the loop, so each iteration times the read as well as the
    // parse.
    for (auto _ : state) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        auto doc = nlohmann::json::parse(text.str());
        benchmark::DoNotOptimize(doc);
    }
}

void BM_GetProjects(benchmark::State& state) {
    std::size_t listed = 0;
    for (auto _ : state) {
        auto registry = bramm::get_projects();
        // After SkipWithError the run is marked errored, RatioReporter drops it, and main then
        // returns 1.
        if (!registry) {
            state.SkipWithError(registry.error().c_str());
            break;
        }
        listed = registry->projects.size();
        benchmark::DoNotOptimize(registry);
    }
    // Holds the count from the last iteration only.
    state.counters["projects"] = static_cast<double>(listed);
}

} // namespace

int main(int argc, char** argv) {
    char pattern[] = "/tmp/bramm-bench-registry-XXXXXX";
    if (!::mkdtemp(pattern)) return 1;
    // BRAMM_HOME is set before any benchmark runs and points at the folder where projects.json is
    // written next.
    g_home = pattern;
    ::setenv("BRAMM_HOME", g_home.c_str(), 1);
    const std::string text = registry_text();
    // The temporary ofstream is flushed and closed at the end of this statement, before any
    // benchmark reads the file.
    std::ofstream(g_home / "projects.json", std::ios::binary) << text;
    std::cout << "registry of " << entries << " entries, " << text.size() / 1024 << " KB, in " << g_home << std::endl;

    benchmark::Initialize(&argc, argv);
    // kMillisecond makes the reporter's adjusted real times milliseconds, matching the "ms"
    // printed at the end.
    benchmark::RegisterBenchmark("plain_read_and_parse", BM_PlainParse)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("get_projects", BM_GetProjects)->Unit(benchmark::kMillisecond);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // Removed before printing, since the timings are already held in reporter.times.
    std::error_code ec;
    fs::remove_all(g_home, ec);

    auto plain = reporter.times.find("plain_read_and_parse");
    auto typed = reporter.times.find("get_projects");
    // If either benchmark errored or was left out by --benchmark_filter, the program exits 1
    // without printing a ratio.
    if (plain == reporter.times.end() || typed == reporter.times.end()) return 1;
    // A ratio above 1 means get_projects is slower. For example, 30 ms against 20 ms prints 1.50x.
    std::printf("get_projects %.2f ms, plain parse %.2f ms, ratio %.2fx\n", typed->second, plain->second,
                typed->second / plain->second);
    return 0;
}
