// scan_claude_sessions over a large generated transcript tree, beside a baseline that does only
// the unavoidable work with standard tools: list every folder, stat every transcript, read each
// folder's newest transcript once.

#include <benchmark/benchmark.h>

#include "ratio_reporter.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>

#include "commands/commands.hpp"

namespace fs = std::filesystem;

namespace {

// 1000 folders of 20 transcripts of 100 KiB make 20,000 files, about 2 GB. One pass of either
// baseline reads the 1000 newest, about 102 MB.
constexpr int folders = 1000;
constexpr int transcripts_per_folder = 20;
constexpr std::size_t transcript_bytes = 100 * 1024;
constexpr int no_cwd_every = 100; // one folder in this many has no cwd in any transcript

fs::path g_home;

// One transcript: a summary line, a user line, the cwd on line 3 (unless `with_cwd` is false),
// then assistant lines padded to the size.
std::string transcript_text(int folder, int index, bool with_cwd) {
    std::string text = R"({"type":"summary","summary":"Session )" + std::to_string(index) + "\"}\n";
    text += R"({"type":"user","message":{"role":"user","content":"hello"}})" "\n";
    if (with_cwd)
        text += R"({"type":"user","cwd":"/home/dev/project-)" + std::to_string(folder) +
                R"(","sessionId":"0b6c7e4e","message":{"role":"user","content":"start"}})" "\n";
    // Lines are added until the text reaches 102,400 bytes, then it is cut to 102,399 and a
    // newline is added. Each file is exactly transcript_bytes long, and its last line is usually
    // cut off mid-JSON.
    const std::string pad(900, 'x');
    while (text.size() < transcript_bytes)
        text += R"({"type":"assistant","message":{"role":"assistant","content":")" + pad + "\"}}\n";
    text.resize(transcript_bytes - 1);
    text += "\n";
    return text;
}

void generate(const fs::path& root) {
    for (int f = 0; f < folders; ++f) {
        const fs::path dir = root / ("-home-dev-project-" + std::to_string(f));
        fs::create_directories(dir);
        // f % 100 == 0 holds for folders 0, 100, ..., 900, so ten of the thousand have no cwd line
        // in any transcript.
        const bool with_cwd = f % no_cwd_every != 0;
        for (int t = 0; t < transcripts_per_folder; ++t) {
            const fs::path file = dir / ("session-" + std::to_string(t) + ".jsonl");
            const std::string text = transcript_text(f, t, with_cwd);
            std::FILE* out = std::fopen(file.c_str(), "wb");
            std::fwrite(text.data(), 1, text.size(), out);
            std::fclose(out);
            // Distinct times, the last transcript the newest.
            struct timespec times[2] = {{1700000000 + t * 60, 0}, {1700000000 + t * 60, 0}};
            ::utimensat(AT_FDCWD, file.c_str(), times, 0);
        }
    }
}

std::string baseline_command() {
    const std::string root = (g_home / "projects").string();
    // find prints folder, mtime and path, tab-separated, for each transcript two levels down. sort
    // groups the lines by folder, newest first, and awk keeps the first line per folder. xargs
    // then cats only those paths. This relies on find's -printf and xargs' -d options.
    return "find '" + root +
           "' -mindepth 2 -maxdepth 2 -name '*.jsonl' -printf '%h\\t%T@\\t%p\\n'"
           " | sort -t\"$(printf '\\t')\" -k1,1 -k2,2nr"
           " | awk -F'\\t' '!seen[$1]++ {print $3}'"
           " | xargs -d '\\n' cat > /dev/null";
}

void BM_Baseline(benchmark::State& state) {
    const std::string command = baseline_command();
    for (auto _ : state) {
        // std::system returns the shell's status, which reflects the pipeline's last stage. A
        // nonzero status marks the run errored, so RatioReporter leaves it out and main returns 1.
        if (std::system(command.c_str()) != 0) state.SkipWithError("baseline pipeline failed");
    }
}

// The same unavoidable work written directly: one listing per folder, one stat per transcript,
// one whole read of the newest transcript.
void BM_BaselineDirect(benchmark::State& state) {
    const fs::path root = g_home / "projects";
    // Reused across folders and iterations, so after the first resize a file read needs no new
    // allocation.
    std::string buffer;
    std::size_t bytes = 0;
    for (auto _ : state) {
        // Reset each pass, so the MB_read counter reports one pass, 1000 × 102,400 bytes = 102.4
        // MB.
        bytes = 0;
        DIR* top = ::opendir(root.c_str());
        while (const dirent* f = ::readdir(top)) {
            // Skips "." and "..", and any hidden entry as well.
            if (f->d_name[0] == '.') continue;
            int dir_fd = ::openat(::dirfd(top), f->d_name, O_RDONLY | O_DIRECTORY);
            DIR* dir = ::fdopendir(dir_fd);
            std::string newest;
            long long newest_ns = -1;
            while (const dirent* t = ::readdir(dir)) {
                std::string_view name = t->d_name;
                if (!name.ends_with(".jsonl")) continue;
                struct stat st {};
                if (::fstatat(dir_fd, t->d_name, &st, 0) != 0) continue;
                long long ns = st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
                // Only a strictly later time replaces the newest, so a tie keeps the file listed
                // first. generate spaces the times a minute apart, so session-19 wins.
                if (ns > newest_ns) newest_ns = ns, newest = name;
            }
            int fd = ::openat(dir_fd, newest.c_str(), O_RDONLY);
            struct stat st {};
            ::fstat(fd, &st);
            // Asks for one byte more than the size, so a single read call covers the whole file.
            buffer.resize(static_cast<std::size_t>(st.st_size) + 1);
            ssize_t n = ::read(fd, buffer.data(), buffer.size());
            bytes += n > 0 ? static_cast<std::size_t>(n) : 0;
            ::close(fd);
            ::closedir(dir);
        }
        ::closedir(top);
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["MB_read"] = static_cast<double>(bytes) / 1e6;
}

void BM_ScanClaudeSessions(benchmark::State& state) {
    std::size_t found = 0;
    for (auto _ : state) {
        auto sessions = bramm::scan_claude_sessions();
        if (!sessions) {
            state.SkipWithError(sessions.error().c_str());
            break;
        }
        // The count from the last call, reported under the counter name "folders".
        found = sessions->size();
        benchmark::DoNotOptimize(sessions);
    }
    state.counters["folders"] = static_cast<double>(found);
}

} // namespace

int main(int argc, char** argv) {
    char pattern[] = "/tmp/bramm-bench-scan-XXXXXX";
    if (!::mkdtemp(pattern)) return 1;
    g_home = pattern;
    ::setenv("BRAMM_HOME", g_home.c_str(), 1);
    std::cout << "generating " << folders << " folders x " << transcripts_per_folder << " transcripts of "
              << transcript_bytes / 1024 << " KB in " << g_home << " ..." << std::endl;
    // The tree is built before Initialize, so its cost falls outside every timing.
    generate(g_home / "projects");
    // Warm the page cache so both sides read from memory.
    (void)std::system(baseline_command().c_str());

    benchmark::Initialize(&argc, argv);
    // MinTime(2.0) makes each benchmark run iterations for at least two seconds.
    benchmark::RegisterBenchmark("baseline_find_stat_cat_newest", BM_Baseline)->Unit(benchmark::kMillisecond)->MinTime(2.0);
    benchmark::RegisterBenchmark("baseline_direct_list_stat_read_newest", BM_BaselineDirect)->Unit(benchmark::kMillisecond)->MinTime(2.0);
    benchmark::RegisterBenchmark("scan_claude_sessions", BM_ScanClaudeSessions)->Unit(benchmark::kMillisecond)->MinTime(2.0);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::error_code ec;
    fs::remove_all(g_home, ec);

    auto tools = reporter.times.find("baseline_find_stat_cat_newest");
    auto direct = reporter.times.find("baseline_direct_list_stat_read_newest");
    auto scan = reporter.times.find("scan_claude_sessions");
    // Any of the three errored or filtered out gives exit status 1.
    if (tools == reporter.times.end() || direct == reporter.times.end() || scan == reporter.times.end()) return 1;
    // The 1.5x goal is only printed; the program returns 0 whatever the ratios are.
    std::printf("scan_claude_sessions %.1f ms; baseline with find/sort/cat %.1f ms (ratio %.2fx); direct baseline "
                "%.1f ms (ratio %.2fx); goal: at most 1.5x\n",
                scan->second, tools->second, scan->second / tools->second, direct->second,
                scan->second / direct->second);
    return 0;
}
