#pragma once

// Opening a new terminal window that runs a session launch script, on desktops where the user
// picks the terminal emulator ($TERMINAL, the x-terminal-emulator alternative, or a common one).

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "result.hpp"

namespace bramm {

// The terminal to use: $TERMINAL when set and not blank, else the first of
// x-terminal-emulator and the common terminal emulators found on the search path.
std::optional<std::string> find_terminal();

// The command line that makes `terminal` open a window in which sh runs the launch script and
// then stays open with the user's shell, titled TavrickBRAMM. Each terminal's own option for
// "run this program" (-e, -x, --, or none) is used where it is known; -e otherwise.
std::vector<std::string> terminal_command_line(const std::string& terminal,
                                               const std::filesystem::path& script);

// Starts that command line detached (a session of its own, never waited for). The error text is
// what follows "failed to spawn terminal: ".
Result<void> open_terminal(const std::filesystem::path& script);

} // namespace bramm
