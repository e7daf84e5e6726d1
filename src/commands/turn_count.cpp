/*
 * Reads, resets and stamps the turn counters kept as files named "turn-count" or "turn-count-…" in
 * the data directory's session-env folder. summarise scans that folder once, skipping anything
 * that is not a regular file and counters unchanged for longer than max_age. It reports the
 * largest count, how many counters are above zero and the float stamp in last-doc-timestamp.
 * reset_turn_count writes "0" into every regular counter and stamps the time in milliseconds;
 * trigger_documentation writes a seconds stamp to doc-trigger.
 */
#include "turn_count.hpp"

#include <charconv>
#include <cmath>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "commands.hpp"
#include "helpers.hpp"

namespace bramm {

namespace turn_counters {

namespace {

using Clock = std::chrono::system_clock;

std::int64_t to_nanoseconds(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

// The stamp of the last documentation reset: a decimal float, null when absent, malformed or
// not finite.
std::optional<double> parse_stamp(std::string_view text) {
    text = trim_unicode(text);
    // from_chars takes no leading "+", while the stamp may carry one.
    if (text.starts_with('+') && text.size() > 1 && text[1] != '-' && text[1] != '+')
        text.remove_prefix(1);
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed: "2.5x" stops early and gives null.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    // from_chars also accepts "inf" and "nan", which are refused here.
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

bool is_counter_name(std::string_view name) {
    return name == "turn-count" || name.starts_with("turn-count-");
}

std::uint32_t parse_count(std::string_view text) {
    text = trim_unicode(text);
    // Only one "+" goes; "++5" then meets a non-digit and reads as 0, as does a lone "+".
    if (text.starts_with('+'))
        text.remove_prefix(1);
    if (text.empty())
        return 0;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Checked after every digit, the value stays below 2^32 before multiplying, so the 64-bit
        // sum cannot overflow; "4294967296" reads as 0.
        if (value > 0xFFFFFFFFull)
            return 0;
    }
    return static_cast<std::uint32_t>(value);
}

TurnCountInfo summarise(const fs::path& session_env, Clock::time_point now) {
    TurnCountInfo info;
    const std::int64_t now_ns = to_nanoseconds(now);
    const std::int64_t max_age_ns = std::chrono::nanoseconds(max_age).count();

    // An unopenable folder leaves both counts at zero; the stamp is still read below.
    if (DIR* dir = ::opendir(session_env.c_str())) {
        const int dir_fd = ::dirfd(dir);
        while (const dirent* entry = ::readdir(dir)) {
            // The lossy UTF-8 name serves only the name test; stat and read use the raw bytes.
            std::string name = to_utf8_lossy(entry->d_name);
            if (!is_counter_name(name))
                continue;
            struct stat st {};
            // When stat fails the entry is not skipped: it goes straight to the read attempt.
            if (::fstatat(dir_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
                // Directories and links are not counters; nor are pipes or devices, whose
                // reading could block the worker forever.
                if (!S_ISREG(st.st_mode))
                    continue;
                // At now = 1000 s, a counter changed at 600 s is 400 s old and is dropped against
                // max_age of 300 s.
                const std::int64_t modified_ns =
                    static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 +
                    st.st_mtim.tv_nsec;
                // A modification time in the future gives a negative age and is kept.
                if (now_ns - modified_ns > max_age_ns)
                    continue;
            }
            auto text = read_text_file(session_env / entry->d_name);
            if (!text)
                continue;
            const std::uint32_t value = parse_count(*text);
            // Counters "3", "0" and "7" give count 7 and two active sessions: the count is the
            // largest value, not a sum.
            if (value > 0)
                ++info.activeSessions;
            if (value > info.count)
                info.count = value;
        }
        ::closedir(dir);
    }

    if (auto text = read_text_file(session_env / "last-doc-timestamp"))
        info.lastDocumentedAt = parse_stamp(*text);
    return info;
}

} // namespace turn_counters

// Only an unresolved data directory is an error; a missing session-env just yields an empty scan.
Result<TurnCountInfo> get_turn_count() {
    auto data_dir = resolve_data_dir();
    if (!data_dir)
        return fail("get_turn_count: " + data_dir.error());
    return turn_counters::summarise(*data_dir / "session-env", std::chrono::system_clock::now());
}

namespace {

// Creates session-env (with missing parents) for a command that writes into it.
Result<fs::path> ensure_session_env(const char* command) {
    auto data_dir = resolve_data_dir();
    if (!data_dir)
        return fail(std::string(command) + ": " + data_dir.error());
    fs::path session_env = *data_dir / "session-env";
    std::error_code ec;
    fs::create_directories(session_env, ec);
    if (ec)
        return fail(std::string(command) +
                    ": failed to create session-env dir: " + describe_error(ec));
    return session_env;
}

} // namespace

Result<std::string> reset_turn_count() {
    auto session_env = ensure_session_env("reset_turn_count");
    if (!session_env)
        return fail(session_env.error());

    std::uint64_t reset = 0;
    if (DIR* dir = ::opendir(session_env->c_str())) {
        const int dir_fd = ::dirfd(dir);
        while (const dirent* entry = ::readdir(dir)) {
            if (!turn_counters::is_counter_name(to_utf8_lossy(entry->d_name)))
                continue;
            struct stat st {};
            // Unlike summarise, a failed stat skips the entry, and counters are reset whatever
            // their age.
            if (::fstatat(dir_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            if (!S_ISREG(st.st_mode))
                continue;
            // Only successful writes count towards the reported number.
            if (write_file(*session_env / entry->d_name, "0"))
                ++reset;
        }
        ::closedir(dir);
    }

    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
    // A failed stamp is not reported: the counters are reset all the same.
    (void)write_file(*session_env / "last-doc-timestamp", std::to_string(millis < 0 ? 0 : millis));

    return "Reset " + std::to_string(reset) + " counter file(s)";
}

Result<std::string> trigger_documentation() {
    auto session_env = ensure_session_env("trigger_documentation");
    if (!session_env)
        return fail(session_env.error());

    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    // This stamp is whole seconds, against reset's milliseconds, and a clock before the epoch
    // fails here instead of clamping.
    if (since_epoch.count() < 0)
        return fail("trigger_documentation: clock error: second time provided was later than self");
    const std::string seconds =
        std::to_string(std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count());

    // Unlike reset's stamp, a failed marker write is reported.
    auto written = write_file(*session_env / "doc-trigger", seconds);
    if (!written)
        return fail("trigger_documentation: failed to write marker: " + written.error());
    return "Documentation trigger created at " + seconds;
}

} // namespace bramm
