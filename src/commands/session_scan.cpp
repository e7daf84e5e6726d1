#include "session_scan.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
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

// A read buffer reused between files: grows as needed and is never cleared or zero-filled.
class ReadBuffer {
  public:
    // Reads a whole file; the view stays valid until the next read.
    // A pipe, a device or a folder named like a transcript is passed over.
    std::optional<std::string_view> read_whole(int dir_fd, const char* name) {
        auto file = RegularFile::open_at(dir_fd, name, name);
        if (!file) return std::nullopt;
        // One byte beyond the size, so that a file read at its full size needs no second look.
        reserve(file->size() + 1, 0);
        std::size_t size = 0;
        for (;;) {
            if (m_capacity - size < 4096)
                reserve(std::max<std::size_t>(2 * m_capacity, size + 65536), size);
            ssize_t n = ::read(file->fd(), m_data.get() + size, m_capacity - size);
            if (n < 0) {
                if (errno == EINTR) continue;
                return std::nullopt;
            }
            if (n == 0) break;
            size += static_cast<std::size_t>(n);
        }
        return std::string_view(m_data.get(), size);
    }

  private:
    // Grows the buffer to `capacity`, keeping its first `keep` bytes.
    void reserve(std::size_t capacity, std::size_t keep) {
        if (capacity <= m_capacity) return;
        auto data = std::make_unique_for_overwrite<char[]>(capacity);
        if (keep) std::memcpy(data.get(), m_data.get(), keep);
        m_data = std::move(data);
        m_capacity = capacity;
    }
    std::unique_ptr<char[]> m_data;
    std::size_t m_capacity = 0;
};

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
    std::optional<std::int64_t> modified_ns; // none when the metadata could not be read
};

// The folder's ".jsonl" entries with their modification times, in listing order (the entry is
// not tested for being a file). An unopenable folder has none.
std::vector<Transcript> list_transcripts(Listing& listing) {
    std::vector<Transcript> transcripts;
    if (!listing.open()) return transcripts;
    while (const dirent* e = listing.next()) {
        if (!is_transcript(e->d_name)) continue;
        transcripts.push_back({e->d_name, modified_ns(listing.fd(), e->d_name)});
    }
    return transcripts;
}

// The working directory named by the newest transcript that names one; transcripts without a
// readable time count as 1970 here.
std::optional<std::string> find_working_dir(int dir_fd, std::vector<Transcript> transcripts,
                                            ReadBuffer& buffer) {
    std::stable_sort(transcripts.begin(), transcripts.end(), [](const Transcript& a, const Transcript& b) {
        return a.modified_ns.value_or(0) > b.modified_ns.value_or(0);
    });
    for (const auto& t : transcripts) {
        auto text = buffer.read_whole(dir_fd, t.name.c_str());
        if (!text || !is_valid_utf8(*text)) continue;
        if (auto cwd = cwd_in_first_lines(*text)) return cwd;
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

    ReadBuffer buffer;
    while (const dirent* e = listing.next()) {
        struct stat st {};
        if (::fstatat(listing.fd(), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode))
            continue;
        // One listing serves the search, the count and the date: counting needs only the names
        // and times the search has already read.
        Listing folder(listing.fd(), e->d_name);
        std::vector<Transcript> transcripts = list_transcripts(folder);
        if (transcripts.empty()) continue; // not listed, so its name need not be decoded

        ClaudeSessionInfo info;
        info.directoryHash = to_utf8_lossy(e->d_name);
        info.sessionCount = transcripts.size();
        std::optional<std::int64_t> newest;
        for (const auto& t : transcripts)
            if (t.modified_ns && (!newest || *t.modified_ns > *newest)) newest = t.modified_ns;
        if (newest && *newest >= 0)
            info.lastModified = format_epoch_date(static_cast<std::uint64_t>(*newest / 1'000'000'000));

        auto cwd = find_working_dir(folder.fd(), std::move(transcripts), buffer);
        info.workingDir = cwd ? std::move(*cwd) : decode_folder_name(info.directoryHash);
        if (info.sessionCount > 0) sessions.push_back(std::move(info));
    }
    return sessions;
}

} // namespace bramm
