#pragma once

#include <memory>

#include "shell/shell.hpp"

namespace bramm {

// The desktop shell on GTK 3 and WebKitGTK: windows by label, one web view each, the embedded
// front end under the application's own scheme, the script bridge, events, the tray and the
// single-instance hand-over.
std::unique_ptr<ShellBuilder> make_gtk_shell();

} // namespace bramm
