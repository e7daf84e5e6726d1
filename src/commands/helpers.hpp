#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "json.hpp"
#include "result.hpp"

namespace bramm {

namespace fs = std::filesystem;

// The data directory: $BRAMM_HOME when set and not blank (used untrimmed), else <home>/.claude.
// Never created, tested or made absolute.
Result<fs::path> resolve_data_dir();

// The user's home folder: $HOME when set (an empty $HOME means there is none), else the
// password database.
std::optional<fs::path> home_dir();

// True when the path has a ".." component, splitting as Windows paths split ("\" and "/" after a
// drive or share prefix; only "\" after "\\?\"). Only the text is examined.
bool has_parent_component(std::string_view path);

// Epoch seconds to the UTC date "YYYY-MM-DD" (year zero-padded to at least four digits).
std::string format_epoch_date(std::uint64_t seconds);

// Epoch seconds to "YYYY-MM-DDTHH:MM:SSZ".
std::string format_epoch_datetime(std::uint64_t seconds);

// A file step for retry_with_backoff: success, or the error description.
using FileStep = std::function<Result<void>()>;

// The pauses between attempts; tests replace the sleeper so they need not wait.
struct Backoff {
    std::function<void(std::chrono::milliseconds)> sleep;
    static Backoff real();
};

// Runs `step`, retrying after 50, 100 and 200 ms (at most four attempts); the last outcome.
Result<void> retry_with_backoff(const FileStep& step, const Backoff& backoff = Backoff::real());

// The caller's fixed texts for the four steps of a safe replacement; each is followed by the
// failing step's error description.
struct ReplaceTexts {
    std::string backup;
    std::string serialize;
    std::string temp;
    std::string commit;
};

// Replaces a JSON file so that it always holds the old or the new text: backup of the old text
// to <name>.bak (only when it existed, itself staged and renamed so it is never partial), the new
// pretty text to a staging file of this writer's own (staging_path), renamed over <name>. A
// <name> that is a symbolic link stays one: the file it points at is replaced, and the backup
// stays beside the link. Callers that may race other processes hold lock_data_file (registry_lock.hpp).
Result<void> safe_replace(const fs::path& target, const std::optional<std::string>& old_text,
                          const json::Value& new_value, const ReplaceTexts& texts,
                          const Backoff& backoff = Backoff::real());

// The system's description of an I/O error, e.g. "No such file or directory (os error 2)".
std::string describe_error(const std::error_code& ec);
std::string describe_errno(int err);

// How a whole-file read failed.
struct ReadError {
    // NotRegular: a named pipe, a device or a socket stands in the file's place.
    enum class Kind { NotFound, NotRegular, Other } kind = Kind::Other;
    std::string message; // the system's description, or what stands in the file's place
};

// A file opened for reading that is known to be a regular file (links followed). Opening never
// waits, not even on a named pipe without a writer; a pipe, a device or a socket in the file's
// place is refused ("'<path>' is a named pipe, not a regular file") rather than read, and a
// directory as the system refuses it ("Is a directory (os error 21)"). Every reader of a file
// that another program or the user may have replaced opens it through here.
class RegularFile {
  public:
    // `name` relative to the open folder `dir_fd` (or AT_FDCWD); `shown` names it in the text.
    static std::expected<RegularFile, ReadError> open(const fs::path& path);
    static std::expected<RegularFile, ReadError> open_at(int dir_fd, const char* name,
                                                         const fs::path& shown);

    RegularFile(RegularFile&& other) noexcept;
    RegularFile& operator=(RegularFile&& other) noexcept;
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;
    ~RegularFile();

    int fd() const { return m_fd; }
    // The size when it was opened.
    std::size_t size() const { return m_size; }

  private:
    RegularFile(int fd, std::size_t size) : m_fd(fd), m_size(size) {}
    int m_fd = -1;
    std::size_t m_size = 0;
};

// Reads a whole regular file as bytes (see RegularFile for what is refused).
std::expected<std::string, ReadError> read_file(const fs::path& path);

// Reads a whole file and requires valid UTF-8 ("stream did not contain valid UTF-8" otherwise).
std::expected<std::string, ReadError> read_text_file(const fs::path& path);

// Writes a whole file in place (create or truncate); the system's description on failure. Like
// every writer here it never waits on what stands in the file's place: a named pipe, a device
// or a socket is refused ("'<path>' is a named pipe, not a regular file"), as RegularFile does.
Result<void> write_file(const fs::path& path, std::string_view bytes);

// Creates a file that does not exist yet with its whole content at once: the bytes go to an
// unnamed file in the target's folder, are flushed, and only then does the file get its name. A
// writer killed part-way leaves neither the file nor a staging file behind. An existing entry of
// that name (a file, a link) is never replaced: "File exists (os error 17)".
Result<void> create_file_whole(const fs::path& path, std::string_view bytes);

// Replaces a file's whole content at once: the bytes go to a fresh temporary file beside the
// target (beside the link's target when the path is a symbolic link), are flushed, and the
// temporary file is renamed over the target. Readers see the old or the new text, never a part.
Result<void> replace_file_atomically(const fs::path& path, std::string_view bytes);

// The file a path names once symbolic links at its end are followed (also a link to a file not
// yet created); the path itself when it is not a link.
fs::path resolve_links(const fs::path& path);

// A staging name beside `file` that no other writer uses: "<file>.tmp.<pid>.<n>".
fs::path staging_path(const fs::path& file);

// True for a staging file's name, "<name>.tmp.<pid>.<n>" as staging_path gives it or "<name>.tmp"
// as older writers named it: a file on its way to its real name, never a change of it.
bool is_staging_file_name(std::string_view name);

// Removes the staging files that writers killed before renaming them left beside `file`, its
// backup "<file>.bak" and, for a link, the file it points at: "<name>.tmp" and
// "<name>.tmp.<pid>.<n>". Only for a holder of the file's DataFileLock, under which every
// writer stages.
void remove_stale_staging(const fs::path& file);

// True when `bytes` is valid UTF-8.
bool is_valid_utf8(std::string_view bytes);

// Replaces every invalid UTF-8 sequence with U+FFFD.
std::string to_utf8_lossy(std::string_view bytes);

// A path as UTF-8 text, invalid sequences replaced with U+FFFD.
std::string path_text(const fs::path& path);

// Trims Unicode white space at both ends of UTF-8 text.
std::string_view trim_unicode(std::string_view text);

} // namespace bramm
