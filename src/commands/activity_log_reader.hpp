#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace bramm::activity_log {

// How many counted lines of the log the dashboard gets.
inline constexpr std::size_t shown_lines = 20;

// Size of the first read from the end of the file; later reads double as a line grows.
inline constexpr std::size_t default_block = 64 * 1024;

// Lines as a whole-file reading splits them: a line ends at "\n", which is dropped together
// with one "\r" before it; a last line without "\n" is a line too; lines that are not valid
// UTF-8 are dropped and do not count.
//
// Gives the last `count` such lines of the open file `fd` (its first `size` bytes), in file
// order, reading backwards from `size` only as far as those lines reach. A read error ends the
// reading; the lines found by then are kept.
std::vector<std::string> last_lines(int fd, std::size_t size, std::size_t count,
                                    std::size_t block = default_block);

} // namespace bramm::activity_log
