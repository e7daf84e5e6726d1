#include "activity_log_reader.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <unistd.h>

#include "helpers.hpp"

namespace bramm::activity_log {

namespace {

// Reads exactly `length` bytes at `offset`; false on an error or when the file has shrunk.
bool read_at(int fd, std::size_t offset, std::size_t length, char* out) {
    while (length > 0) {
        ssize_t n = ::pread(fd, out, length, static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return false;
        out += n;
        offset += static_cast<std::size_t>(n);
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

std::vector<std::string> last_lines(int fd, std::size_t size, std::size_t count,
                                    std::size_t block) {
    std::vector<std::string> found; // newest first
    if (count == 0 || size == 0)
        return found;
    block = std::max<std::size_t>(block, 1);

    // `pending` holds the file's bytes [base, base + pending.size()): the part before the lines
    // taken so far that has been read but not yet split.
    std::size_t base = size - std::min(block, size);
    std::string pending(size - base, '\0');
    if (!read_at(fd, base, pending.size(), pending.data()))
        return found;

    // The file's final "\n" ends its last line; without it the last line is unterminated and
    // keeps any "\r" it ends with.
    bool terminated = pending.back() == '\n';
    if (terminated)
        pending.pop_back();

    auto take = [&](std::string_view line) {
        if (terminated && line.ends_with('\r'))
            line.remove_suffix(1);
        if (is_valid_utf8(line))
            found.emplace_back(line);
    };

    while (found.size() < count) {
        const void* hit =
            pending.empty() ? nullptr : ::memrchr(pending.data(), '\n', pending.size());
        if (hit) {
            std::size_t at =
                static_cast<std::size_t>(static_cast<const char*>(hit) - pending.data());
            take(std::string_view(pending).substr(at + 1));
            pending.resize(at);
            terminated = true;
            continue;
        }
        if (base == 0) {
            take(pending); // the file's first line
            break;
        }
        // The line reaches further back: read a block before it, at least as long as the part
        // already held, so that a long line costs a linear number of copied bytes.
        std::size_t grow = std::min(base, std::max(block, pending.size()));
        std::string earlier(grow, '\0');
        if (!read_at(fd, base - grow, grow, earlier.data()))
            break;
        earlier += pending;
        pending = std::move(earlier);
        base -= grow;
    }

    std::reverse(found.begin(), found.end());
    return found;
}

} // namespace bramm::activity_log
