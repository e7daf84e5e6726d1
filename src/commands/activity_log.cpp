#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "activity_log_reader.hpp"
#include "commands.hpp"
#include "helpers.hpp"

namespace bramm {

Result<std::vector<json::Value>> get_activity_log() {
    auto data_dir = resolve_data_dir();
    if (!data_dir)
        return fail("get_activity_log: " + data_dir.error());
    const fs::path path = *data_dir / "session-env" / "activity.log";

    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::vector<json::Value>{};

    // Non-blocking, so that a pipe in the log's place cannot hold the event-loop thread.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return fail("get_activity_log: failed to open activity.log: " + describe_errno(errno));
    int err = 0;
    if (::fstat(fd, &st) != 0)
        err = errno;
    else if (S_ISDIR(st.st_mode))
        err = EISDIR;
    if (err != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (err != 0)
            return fail("get_activity_log: failed to open activity.log: " + describe_errno(err));
        return std::vector<json::Value>{}; // a pipe or device holds no log lines to read
    }

    // The file may grow while it is read; the lines up to its size now are the answer.
    auto lines = activity_log::last_lines(fd, static_cast<std::size_t>(st.st_size),
                                          activity_log::shown_lines);
    ::close(fd);

    std::vector<json::Value> entries;
    entries.reserve(lines.size());
    for (const auto& line : lines) {
        // A line that is not one JSON document (empty, half written, two values) is skipped.
        if (auto value = json::parse(line))
            entries.push_back(std::move(*value));
    }
    return entries;
}

} // namespace bramm
