#include "terminal_launcher.hpp"

#include <array>
#include <cstdlib>
#include <memory>
#include <string_view>

#include <gio/gio.h>
#include <unistd.h>

#include "helpers.hpp"

namespace bramm {

namespace {

struct TerminalForm {
    std::string_view name;
    std::vector<std::string_view> run_option; // what comes before the program to run
};

// Terminals tried, in this order, when $TERMINAL is not set; with their "run this" option.
const std::array<TerminalForm, 13>& known_terminals() {
    static const std::array<TerminalForm, 13> table{{
        {"x-terminal-emulator", {"-e"}},
        {"gnome-terminal", {"--"}},
        {"konsole", {"-e"}},
        {"xfce4-terminal", {"-x"}},
        {"mate-terminal", {"-x"}},
        {"terminator", {"-x"}},
        {"alacritty", {"-e"}},
        {"kitty", {}},
        {"foot", {}},
        {"wezterm", {"start", "--"}},
        {"xterm", {"-e"}},
        {"urxvt", {"-e"}},
        {"st", {"-e"}},
    }};
    return table;
}

// sh, given the script as $1: set the window title, run the script in this shell (so its cd
// and exports stay), then hand the window to the user's shell so it stays open.
constexpr std::string_view keep_open_wrapper =
    "printf '\\033]0;%s\\007' TavrickBRAMM; . \"$1\"; exec \"${SHELL:-/bin/sh}\"";

void start_new_session(gpointer) { ::setsid(); }

} // namespace

std::optional<std::string> find_terminal() {
    if (const char* chosen = std::getenv("TERMINAL")) {
        std::string_view value(chosen);
        if (!trim_unicode(value).empty()) return std::string(value);
    }
    for (const auto& form : known_terminals()) {
        std::string name(form.name);
        if (gchar* found = g_find_program_in_path(name.c_str())) {
            g_free(found);
            return name;
        }
    }
    return std::nullopt;
}

std::vector<std::string> terminal_command_line(const std::string& terminal,
                                               const fs::path& script) {
    std::vector<std::string> line{terminal};
    std::string base = fs::path(terminal).filename().string();
    std::vector<std::string_view> option{"-e"};
    for (const auto& form : known_terminals())
        if (form.name == base) option = form.run_option;
    line.insert(line.end(), option.begin(), option.end());
    line.insert(line.end(), {"/bin/sh", "-c", std::string(keep_open_wrapper), "tavrickbramm",
                             script.string()});
    return line;
}

Result<void> open_terminal(const fs::path& script) {
    auto terminal = find_terminal();
    if (!terminal)
        return fail("no terminal emulator found (set TERMINAL to the one to use, for example "
                    "TERMINAL=xterm)");
    auto line = terminal_command_line(*terminal, script);
    std::vector<const char*> argv;
    for (const auto& part : line) argv.push_back(part.c_str());
    argv.push_back(nullptr);

    GSubprocessLauncher* launcher = g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_STDIN_INHERIT);
    g_subprocess_launcher_set_child_setup(launcher, start_new_session, nullptr, nullptr);
    GError* error = nullptr;
    // Not waited for: GLib reaps the terminal's process when it exits.
    GSubprocess* child = g_subprocess_launcher_spawnv(launcher, argv.data(), &error);
    g_object_unref(launcher);
    if (!child) {
        std::string text = error->message;
        g_error_free(error);
        return fail(text);
    }
    g_object_unref(child);
    return {};
}

} // namespace bramm
