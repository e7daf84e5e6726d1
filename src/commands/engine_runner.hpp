#pragma once

// Locating and running the engine scripts (export and import bundles) as hidden child
// processes, and the argument helpers that the engine and launch commands share. Error texts
// carry no command prefix; the calling command puts its own in front.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result.hpp"

namespace bramm {

// How long an engine may run when the caller gives no time-out.
inline constexpr std::chrono::seconds engine_default_timeout{300};
// The longest time-out an engine may be given; longer ones are cut to this.
inline constexpr std::chrono::seconds engine_max_timeout{1800};

// The script named by the override variable (when set and not blank), else
// <data dir>/scripts/<file_name>; an error text when that is not a regular file.
Result<std::filesystem::path> resolve_engine_script(const std::string& override_var,
                                                    const std::string& file_name);

// Runs the script through bash (or $BRAMM_BASH) with each argument passed separately, stdin
// from /dev/null, no controlling terminal and both pipes drained; the script's standard output
// (decoded, invalid bytes as U+FFFD) on exit code 0, else the error text. A run past its
// time-out (default 300 s, at most 1800 s) is killed together with its process group.
Result<std::string> run_engine(const std::filesystem::path& script,
                               const std::vector<std::string>& args,
                               std::optional<std::chrono::nanoseconds> timeout = std::nullopt);

// Appends `flag` and the untrimmed value when the value is present and not blank.
void push_optional_flag(std::vector<std::string>& args, std::string_view flag,
                        const std::optional<std::string>& value);

// True when the text holds one of ! " $ & ( ) ; < > ` |.
bool contains_shell_metachar(std::string_view text);

} // namespace bramm
