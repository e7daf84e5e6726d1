#include "session_scan.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <vector>

#include "commands.hpp"
#include "helpers.hpp"

namespace bramm {

std::string replace_char_with_slash(std::string_view text, char ch) {
    std::string out(text);
    std::replace(out.begin(), out.end(), ch, '/');
    return out;
}

std::string decode_folder_name(std::string_view name) {
    // A drive letter: its colon and the separator after it were both written as "-".
    if (name.size() > 2 && name[1] == '-' && name[2] == '-')
        return std::string(1, name[0]) + ":/" + replace_char_with_slash(name.substr(3), '-');
    return replace_char_with_slash(name, '-');
}

namespace {

// An open directory listing, closed on every path.
class Listing {
  public:
    Listing(int parent_fd, const char* name) {
        int fd = ::openat(parent_fd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            m_error = errno;
            return;
        }
        m_dir = ::fdopendir(fd);
        if (!m_dir) {
            m_error = errno;
            ::close(fd);
        }
    }
    ~Listing() {
        if (m_dir) ::closedir(m_dir);
    }
    Listing(const Listing&) = delete;
    Listing& operator=(const Listing&) = delete;

    bool open() const { return m_dir != nullptr; }
    int error() const { return m_error; }
    int fd() const { return ::dirfd(m_dir); }

    // The next name, skipping "." and ".."; null at the end or on an error (which ends the
    // listing quietly).
    const dirent* next() {
        for (;;) {
            errno = 0;
            const dirent* e = ::readdir(m_dir);
            if (!e) return nullptr;
            std::string_view n = e->d_name;
            if (n != "." && n != "..") return e;
        }
    }

  private:
    DIR* m_dir = nullptr;
    int m_error = 0;
};

bool is_transcript(std::string_view name) { return name.ends_with(".jsonl"); }

// Modification time in nanoseconds since the epoch (links followed), or none.
std::optional<std::int64_t> modified_ns(int dir_fd, const char* name) {
    struct stat st {};
    if (::fstatat(dir_fd, name, &st, 0) != 0) return std::nullopt;
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

// Reads a whole file into `out` (reused between files to spare allocations).
bool read_whole(int dir_fd, const char* name, std::string& out) {
    int fd = ::openat(dir_fd, name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    out.clear();
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return false;
    }
    std::size_t size = 0;
    if (S_ISREG(st.st_mode)) out.resize(static_cast<std::size_t>(st.st_size) + 1);
    for (;;) {
        if (out.size() - size < 65536) out.resize(std::max<std::size_t>(out.size() * 2, size + 65536));
        ssize_t n = ::read(fd, out.data() + size, out.size() - size);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        size += static_cast<std::size_t>(n);
    }
    ::close(fd);
    out.resize(size);
    return true;
}

// The trimmed, non-blank "cwd" text of the first of the transcript's first ten lines that has
// one.
std::optional<std::string> cwd_in_first_lines(std::string_view text) {
    std::size_t at = 0;
    for (int line = 0; line < 10 && at < text.size(); ++line) {
        std::size_t end = text.find('\n', at);
        std::string_view current =
            text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        at = end == std::string_view::npos ? text.size() : end + 1;
        if (current.ends_with('\r')) current.remove_suffix(1);
        // Transcript lines without a cwd are skipped cheaply; the parse decides for the rest.
        if (current.find("\"cwd\"") == std::string_view::npos &&
            current.find("\\u") == std::string_view::npos)
            continue;
        auto value = json::parse(current);
        if (!value || !value->is_object()) continue;
        auto cwd = value->find("cwd");
        if (cwd == value->end() || !cwd->is_string()) continue;
        std::string_view trimmed = trim_unicode(cwd->get_ref<const std::string&>());
        if (!trimmed.empty()) return std::string(trimmed);
    }
    return std::nullopt;
}

struct Transcript {
    std::string name;
    std::int64_t modified_ns; // 0 (1970) when the metadata could not be read
};

// The working directory named by the newest transcript that names one.
std::optional<std::string> find_working_dir(int root_fd, const char* folder, std::string& buffer) {
    Listing listing(root_fd, folder);
    if (!listing.open()) return std::nullopt;
    std::vector<Transcript> transcripts;
    while (const dirent* e = listing.next()) {
        if (!is_transcript(e->d_name)) continue;
        transcripts.push_back({e->d_name, modified_ns(listing.fd(), e->d_name).value_or(0)});
    }
    std::stable_sort(transcripts.begin(), transcripts.end(),
                     [](const Transcript& a, const Transcript& b) { return a.modified_ns > b.modified_ns; });
    for (const auto& t : transcripts) {
        if (!read_whole(listing.fd(), t.name.c_str(), buffer) || !is_valid_utf8(buffer)) continue;
        if (auto cwd = cwd_in_first_lines(buffer)) return cwd;
    }
    return std::nullopt;
}

} // namespace

Result<std::vector<ClaudeSessionInfo>> scan_claude_sessions() {
    auto data_dir = resolve_data_dir();
    if (!data_dir) return fail("scan_claude_sessions: " + data_dir.error());
    const fs::path root = *data_dir / "projects";

    std::vector<ClaudeSessionInfo> sessions;
    struct stat root_st {};
    if (::stat(root.c_str(), &root_st) != 0) return sessions; // no transcripts yet

    Listing listing(AT_FDCWD, root.c_str());
    if (!listing.open())
        return fail("scan_claude_sessions: failed to read projects dir: " + describe_errno(listing.error()));

    std::string buffer;
    while (const dirent* e = listing.next()) {
        struct stat st {};
        if (::fstatat(listing.fd(), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode))
            continue;
        ClaudeSessionInfo info;
        info.directoryHash = to_utf8_lossy(e->d_name);
        auto cwd = find_working_dir(listing.fd(), e->d_name, buffer);
        info.workingDir = cwd ? std::move(*cwd) : decode_folder_name(info.directoryHash);

        // Counting reads metadata only.
        std::optional<std::int64_t> newest;
        Listing again(listing.fd(), e->d_name);
        if (again.open()) {
            while (const dirent* t = again.next()) {
                if (!is_transcript(t->d_name)) continue;
                ++info.sessionCount;
                auto time = modified_ns(again.fd(), t->d_name);
                if (time && (!newest || *time > *newest)) newest = time;
            }
        }
        if (newest && *newest >= 0)
            info.lastModified = format_epoch_date(static_cast<std::uint64_t>(*newest / 1'000'000'000));
        if (info.sessionCount > 0) sessions.push_back(std::move(info));
    }
    return sessions;
}

} // namespace bramm
