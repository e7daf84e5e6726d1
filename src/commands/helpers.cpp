#include "helpers.hpp"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bramm {

namespace {

// Decodes one UTF-8 sequence at `i`; answers its length, or 0 when the bytes there are not a
// valid sequence. `cp` receives the code point.
std::size_t decode_utf8(std::string_view s, std::size_t i, char32_t& cp) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char b0 = byte(i);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    std::size_t len;
    char32_t min;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        cp = b0 & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    if (i + len > s.size()) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        unsigned char b = byte(i + k);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

// Length of the maximal prefix of an invalid sequence at `i` (at least 1), as replacement
// decoders count it: one U+FFFD per maximal subpart.
std::size_t invalid_run(std::string_view s, std::size_t i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char b0 = byte(i);
    std::size_t need;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) need = 1;
    else if (b0 == 0xE0) { need = 2; lo = 0xA0; }
    else if (b0 == 0xED) { need = 2; hi = 0x9F; }
    else if (b0 >= 0xE1 && b0 <= 0xEF) need = 2;
    else if (b0 == 0xF0) { need = 3; lo = 0x90; }
    else if (b0 == 0xF4) { need = 3; hi = 0x8F; }
    else if (b0 >= 0xF1 && b0 <= 0xF3) need = 3;
    else return 1;
    std::size_t n = 1;
    for (std::size_t k = 0; k < need && i + n < s.size(); ++k) {
        unsigned char b = byte(i + n);
        if (k == 0 ? (b < lo || b > hi) : (b & 0xC0) != 0x80) break;
        ++n;
    }
    return n;
}

bool is_unicode_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

bool is_sep(char c) { return c == '/' || c == '\\'; }

} // namespace

bool is_valid_utf8(std::string_view bytes) {
    char32_t cp;
    for (std::size_t i = 0; i < bytes.size();) {
        // Fast path over ASCII, eight bytes at a time (transcripts and registries are mostly ASCII).
        while (i + 8 <= bytes.size()) {
            std::uint64_t word;
            std::memcpy(&word, bytes.data() + i, 8);
            if (word & 0x8080808080808080ull) break;
            i += 8;
        }
        if (i >= bytes.size()) break;
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        std::size_t n = decode_utf8(bytes, i, cp);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string to_utf8_lossy(std::string_view bytes) {
    if (is_valid_utf8(bytes)) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size());
    char32_t cp;
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t n = decode_utf8(bytes, i, cp);
        if (n) {
            out.append(bytes.substr(i, n));
            i += n;
        } else {
            out += "\xEF\xBF\xBD";
            i += invalid_run(bytes, i);
        }
    }
    return out;
}

std::string_view trim_unicode(std::string_view text) {
    char32_t cp;
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t n = decode_utf8(text, begin, cp);
        if (n == 0 || !is_unicode_space(cp)) break;
        begin += n;
    }
    std::size_t end = text.size();
    while (end > begin) {
        // Step back to the start of the last sequence.
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80 &&
               end - start < 4)
            --start;
        std::size_t n = decode_utf8(text, start, cp);
        if (n != end - start || !is_unicode_space(cp)) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

std::optional<fs::path> home_dir() {
    if (const char* home = std::getenv("HOME")) {
        if (*home == '\0') return std::nullopt;
        return fs::path(home);
    }
    struct passwd pw;
    struct passwd* found = nullptr;
    std::vector<char> buf(16384);
    if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found &&
        found->pw_dir && *found->pw_dir)
        return fs::path(found->pw_dir);
    return std::nullopt;
}

Result<fs::path> resolve_data_dir() {
    if (const char* value = std::getenv("BRAMM_HOME")) {
        std::string_view v(value);
        if (is_valid_utf8(v) && !trim_unicode(v).empty()) return fs::path(std::string(v));
    }
    auto home = home_dir();
    if (!home) return fail("cannot determine home directory (set BRAMM_HOME)");
    return *home / ".claude";
}

bool has_parent_component(std::string_view path) {
    std::size_t i = 0;
    bool verbatim = false;
    if (path.starts_with("\\\\?\\")) {
        verbatim = true;
        i = 4;
        // \\?\UNC\server\share, \\?\C:, or \\?\name: the prefix runs to the next "\" (two for UNC).
        std::size_t parts = path.substr(i).starts_with("UNC\\") ? 3 : 1;
        for (std::size_t k = 0; k < parts && i <= path.size(); ++k) {
            std::size_t next = path.find('\\', i);
            i = next == std::string_view::npos ? path.size() : next + 1;
        }
    } else if (path.size() >= 2 && is_sep(path[0]) && is_sep(path[1])) {
        // \\server\share or \\.\device: server (or ".") and share belong to the prefix.
        i = 2;
        for (int k = 0; k < 2 && i < path.size(); ++k) {
            std::size_t next = i;
            while (next < path.size() && !is_sep(path[next])) ++next;
            i = next < path.size() ? next + 1 : path.size();
        }
    } else if (path.size() >= 2 && path[1] == ':' &&
               ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
        i = 2;
    }
    std::size_t start = i;
    for (std::size_t k = i; k <= path.size(); ++k) {
        bool at_sep = k == path.size() || (verbatim ? path[k] == '\\' : is_sep(path[k]));
        if (!at_sep) continue;
        if (path.substr(start, k - start) == "..") return true;
        start = k + 1;
    }
    return false;
}

std::string format_epoch_date(std::uint64_t seconds) {
    // Days-from-civil inverse (proleptic Gregorian), in 128-bit arithmetic so that every
    // 64-bit input has a date.
    __extension__ typedef __int128 i128;
    i128 z = static_cast<i128>(seconds / 86400) + 719468;
    i128 era = z / 146097;
    i128 doe = z - era * 146097;
    i128 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    i128 y = yoe + era * 400;
    i128 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    i128 mp = (5 * doy + 2) / 153;
    i128 d = doy - (153 * mp + 2) / 5 + 1;
    i128 m = mp < 10 ? mp + 3 : mp - 9;
    if (m <= 2) y += 1;
    std::string year = std::to_string(static_cast<unsigned long long>(y));
    if (year.size() < 4) year.insert(0, 4 - year.size(), '0');
    char tail[8];
    std::snprintf(tail, sizeof tail, "-%02d-%02d", static_cast<int>(m), static_cast<int>(d));
    return year + tail;
}

std::string format_epoch_datetime(std::uint64_t seconds) {
    std::uint64_t t = seconds % 86400;
    char time[16];
    std::snprintf(time, sizeof time, "T%02u:%02u:%02uZ", static_cast<unsigned>(t / 3600),
                  static_cast<unsigned>((t % 3600) / 60), static_cast<unsigned>(t % 60));
    return format_epoch_date(seconds) + time;
}

Backoff Backoff::real() {
    return Backoff{[](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); }};
}

Result<void> retry_with_backoff(const FileStep& step, const Backoff& backoff) {
    using namespace std::chrono_literals;
    static constexpr std::chrono::milliseconds pauses[] = {50ms, 100ms, 200ms};
    auto outcome = step();
    for (auto pause : pauses) {
        if (outcome) break;
        backoff.sleep(pause);
        outcome = step();
    }
    return outcome;
}

std::string describe_errno(int err) {
    return std::string(std::strerror(err)) + " (os error " + std::to_string(err) + ")";
}

std::string describe_error(const std::error_code& ec) {
    if (ec.category() == std::system_category() || ec.category() == std::generic_category())
        return describe_errno(ec.value());
    return ec.message();
}

namespace {

ReadError read_error(int err) {
    return ReadError{err == ENOENT || err == ENOTDIR ? ReadError::Kind::NotFound
                                                     : ReadError::Kind::Other,
                     describe_errno(err)};
}

const char* kind_of(mode_t mode) {
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a file";
}

// "'<path>' is a named pipe, not a regular file", and so on.
std::string not_regular_text(const fs::path& shown, mode_t mode) {
    return "'" + path_text(shown) + "' is " + kind_of(mode) + ", not a regular file";
}

} // namespace

std::expected<RegularFile, ReadError> RegularFile::open(const fs::path& path) {
    return open_at(AT_FDCWD, path.c_str(), path);
}

std::expected<RegularFile, ReadError> RegularFile::open_at(int dir_fd, const char* name,
                                                           const fs::path& shown) {
    // Without O_NONBLOCK, opening a named pipe waits for a writer; O_NOCTTY keeps a terminal
    // device from becoming the process's controlling terminal.
    int fd = ::openat(dir_fd, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return std::unexpected(read_error(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        int err = errno;
        ::close(fd);
        return std::unexpected(read_error(err));
    }
    if (S_ISREG(st.st_mode)) return RegularFile(fd, static_cast<std::size_t>(st.st_size));
    ::close(fd);
    if (S_ISDIR(st.st_mode))
        return std::unexpected(ReadError{ReadError::Kind::Other, describe_errno(EISDIR)});
    return std::unexpected(
        ReadError{ReadError::Kind::NotRegular, not_regular_text(shown, st.st_mode)});
}

RegularFile::RegularFile(RegularFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_size(other.m_size) {}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_size = other.m_size;
    }
    return *this;
}

RegularFile::~RegularFile() {
    if (m_fd >= 0) ::close(m_fd);
}

std::expected<std::string, ReadError> read_file(const fs::path& path) {
    auto file = RegularFile::open(path);
    if (!file) return std::unexpected(std::move(file.error()));
    std::string out;
    out.reserve(file->size());
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(file->fd(), buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(read_error(errno));
        }
        if (n == 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
}

std::expected<std::string, ReadError> read_text_file(const fs::path& path) {
    auto bytes = read_file(path);
    if (!bytes) return bytes;
    if (!is_valid_utf8(*bytes))
        return std::unexpected(ReadError{ReadError::Kind::Other, "stream did not contain valid UTF-8"});
    return bytes;
}

namespace {

// Writes all of `bytes` to `fd`; with `sync`, flushes them to disk. Does not close `fd`.
Result<void> write_fd(int fd, std::string_view bytes, bool sync) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(describe_errno(errno));
        }
        done += static_cast<std::size_t>(n);
    }
    if (sync && ::fsync(fd) != 0) return fail(describe_errno(errno));
    return {};
}

// What a file that replaces another must keep of it: its permission bits, owner and group.
struct Ownership {
    mode_t mode;
    uid_t uid;
    gid_t gid;
};

// The ownership of the regular file at `path` (links followed); nothing when there is none.
std::optional<Ownership> ownership_of(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return Ownership{static_cast<mode_t>(st.st_mode & 07777), st.st_uid, st.st_gid};
}

// Gives the open file `fd` the owner, group and mode in `like`, as far as the process may: a
// user who may not give a file away keeps it as their own, with the group where they may set
// it. The mode is set last, since a change of owner clears the set-id bits.
void take_ownership(int fd, const struct stat& st, const Ownership& like) {
    if ((st.st_uid != like.uid || st.st_gid != like.gid) && ::fchown(fd, like.uid, like.gid) != 0 &&
        st.st_gid != like.gid)
        (void)::fchown(fd, static_cast<uid_t>(-1), like.gid);
    (void)::fchmod(fd, like.mode);
}

// Writes a whole file (create or truncate); with `sync`, flushes it to disk before closing. The
// one open for writing of every writer: it never waits, not even on a named pipe without a
// reader, and a pipe, a device or a socket in the file's place is refused as the readers refuse
// it ("'<path>' is a named pipe, not a regular file") before a byte goes to it; a directory as
// the system refuses it ("Is a directory (os error 21)").
//
// With `like`, the file is a staging file of this writer's own for a file it will replace, and
// gets that file's ownership before any byte goes to it. It is made anew (a copy from an earlier
// attempt, already read-only perhaps, is removed first) and readable by its owner alone until
// then, so that a secret in a file of mode 600 is never readable by others on its way.
Result<void> write_all(const fs::path& path, std::string_view bytes, bool sync,
                       const std::optional<Ownership>& like = std::nullopt) {
    if (like) (void)::unlink(path.c_str());
    // Truncated only once it is known to be a file.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY,
                    like ? 0600 : 0666);
    if (fd < 0) {
        // A pipe without a reader and a socket cannot be opened at all (ENXIO).
        const int err = errno;
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
            return fail(not_regular_text(path, st.st_mode));
        return fail(describe_errno(err));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::ftruncate(fd, 0) != 0) {
        const int err = errno;
        ::close(fd);
        if (st.st_mode != 0 && !S_ISREG(st.st_mode))
            return fail(not_regular_text(path, st.st_mode));
        return fail(describe_errno(err));
    }
    if (like) take_ownership(fd, st, *like);
    if (auto w = write_fd(fd, bytes, sync); !w) {
        ::close(fd);
        return w;
    }
    if (::close(fd) != 0) return fail(describe_errno(errno));
    return {};
}

} // namespace

Result<void> write_file(const fs::path& path, std::string_view bytes) {
    return write_all(path, bytes, false);
}

Result<void> create_file_whole(const fs::path& path, std::string_view bytes) {
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0) {
        auto w = write_fd(fd, bytes, true);
        if (w) {
            // Naming the unnamed file through its descriptor fails with "File exists" when the
            // name is taken.
            const std::string self = "/proc/self/fd/" + std::to_string(fd);
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) != 0)
                w = fail(describe_errno(errno));
        }
        ::close(fd);
        return w;
    }
    // A file system without unnamed files: a staging file of this writer's own, given its
    // name by a link, which refuses a taken name as well. A writer killed here may leave it.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return fail(describe_errno(errno));
    const fs::path staged = staging_path(path);
    auto w = write_all(staged, bytes, true);
    if (w && ::link(staged.c_str(), path.c_str()) != 0) w = fail(describe_errno(errno));
    ::unlink(staged.c_str());
    return w;
}

fs::path resolve_links(const fs::path& path) {
    fs::path p = path;
    // As many hops as the system itself follows.
    for (int hop = 0; hop < 40; ++hop) {
        std::error_code ec;
        if (!fs::is_symlink(p, ec)) return p;
        fs::path next = fs::read_symlink(p, ec);
        if (ec) return p;
        p = next.is_absolute() ? next : p.parent_path() / next;
    }
    return p;
}

namespace {

std::atomic<unsigned> staging_counter{0};

fs::path with_suffix(const fs::path& target, std::string_view suffix) {
    fs::path p = target;
    p += suffix;
    return p;
}

// The file a staging name stands for: "<base>.tmp" (as older writers named it) or
// "<base>.tmp.<digits>.<digits>" gives <base>; any other name gives nothing.
std::optional<std::string_view> staged_for(std::string_view name) {
    auto strip_number = [](std::string_view& rest) {
        std::size_t digits = 0;
        while (digits < rest.size() && rest[rest.size() - 1 - digits] >= '0' &&
               rest[rest.size() - 1 - digits] <= '9')
            ++digits;
        if (digits == 0 || digits == rest.size() || rest[rest.size() - 1 - digits] != '.')
            return false;
        rest.remove_suffix(digits + 1);
        return true;
    };
    std::string_view rest = name;
    // Either no number at the end, or two.
    if (strip_number(rest) && !strip_number(rest))
        return std::nullopt;
    if (rest.size() <= 4 || !rest.ends_with(".tmp"))
        return std::nullopt;
    return rest.substr(0, rest.size() - 4);
}

bool is_staging_name(std::string_view name, std::string_view base) {
    return staged_for(name) == base;
}

void remove_staging_beside(const fs::path& file) {
    const fs::path dir = file.has_parent_path() ? file.parent_path() : fs::path(".");
    const std::string base = file.filename().string();
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& entry = it->path();
        // unlink, not remove: only files are staging files.
        if (is_staging_name(entry.filename().native(), base)) (void)::unlink(entry.c_str());
    }
}

} // namespace

bool is_staging_file_name(std::string_view name) {
    return staged_for(name).has_value();
}

fs::path staging_path(const fs::path& file) {
    return with_suffix(file, ".tmp." + std::to_string(::getpid()) + "." +
                                 std::to_string(staging_counter++));
}

void remove_stale_staging(const fs::path& file) {
    remove_staging_beside(file);
    remove_staging_beside(with_suffix(file, ".bak"));
    if (const fs::path target = resolve_links(file); target != file) remove_staging_beside(target);
}

Result<void> replace_file_atomically(const fs::path& path, std::string_view bytes) {
    const fs::path target = resolve_links(path);
    const fs::path tmp = staging_path(target);
    if (auto w = write_all(tmp, bytes, true, ownership_of(target)); !w) {
        ::unlink(tmp.c_str());
        return w;
    }
    if (::rename(tmp.c_str(), target.c_str()) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        return fail(describe_errno(err));
    }
    return {};
}

// Each file step's staging file is this writer's own, and is removed when the step fails.
Result<void> safe_replace(const fs::path& target, const std::optional<std::string>& old_text,
                          const json::Value& new_value, const ReplaceTexts& texts,
                          const Backoff& backoff) {
    auto publish = [](const fs::path& staged, const fs::path& to) -> Result<void> {
        if (::rename(staged.c_str(), to.c_str()) != 0) return fail(describe_errno(errno));
        return {};
    };
    const fs::path real = resolve_links(target);
    // The new text and the backup of the old one are as readable as the file was, no more.
    const auto like = ownership_of(real);
    if (old_text) {
        // The backup is published by a rename too, so that a writer killed while backing up
        // leaves the previous backup whole rather than a truncated one.
        const fs::path bak = with_suffix(target, ".bak");
        const fs::path staged = staging_path(bak);
        auto r = retry_with_backoff(
            [&]() -> Result<void> {
                if (auto w = write_all(staged, *old_text, true, like); !w) return w;
                return publish(staged, bak);
            },
            backoff);
        if (!r) {
            ::unlink(staged.c_str());
            return fail(texts.backup + r.error());
        }
    }
    std::string text;
    try {
        text = json::write_pretty(new_value);
    } catch (const std::exception& e) {
        return fail(texts.serialize + e.what());
    }
    const fs::path tmp = staging_path(real);
    auto w = retry_with_backoff([&] { return write_all(tmp, text, true, like); }, backoff);
    if (!w) {
        ::unlink(tmp.c_str());
        return fail(texts.temp + w.error());
    }
    auto r = retry_with_backoff([&] { return publish(tmp, real); }, backoff);
    if (!r) {
        ::unlink(tmp.c_str());
        return fail(texts.commit + r.error());
    }
    return {};
}

std::string path_text(const fs::path& path) { return to_utf8_lossy(path.native()); }

} // namespace bramm
