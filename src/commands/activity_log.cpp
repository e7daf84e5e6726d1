#include <sys/stat.h>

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

    auto file = RegularFile::open(path);
    if (!file) {
        // A pipe or a device holds no log lines to read.
        if (file.error().kind == ReadError::Kind::NotRegular)
            return std::vector<json::Value>{};
        return fail("get_activity_log: failed to open activity.log: " + file.error().message);
    }

    // The file may grow while it is read; the lines up to its size now are the answer.
    auto lines = activity_log::last_lines(file->fd(), file->size(), activity_log::shown_lines);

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
