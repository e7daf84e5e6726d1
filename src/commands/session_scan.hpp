#pragma once

#include <string>
#include <string_view>

namespace bramm {

// `text` with every byte equal to the ASCII character `ch` replaced by "/"; same length, other
// bytes (multi-byte characters included) unchanged.
std::string replace_char_with_slash(std::string_view text, char ch);

// The working directory a transcript folder's name stands for when no transcript names one:
// "C--Users-dev-app" is "C:/Users/dev/app", "-home-dev-app" is "/home/dev/app".
std::string decode_folder_name(std::string_view name);

} // namespace bramm
