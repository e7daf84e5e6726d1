#pragma once

#include <expected>
#include <string>

namespace bramm {

// The outcome of every command and helper: the value, or the user-facing error text.
template <class T> using Result = std::expected<T, std::string>;

// Shorthand for building the error side of a Result.
inline std::unexpected<std::string> fail(std::string text) {
    return std::unexpected<std::string>(std::move(text));
}

} // namespace bramm
