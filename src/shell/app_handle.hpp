#pragma once

#include <optional>
#include <string>

#include "../commands/result.hpp"

namespace bramm {

// How a program-created window is built (the steps are applied in this order by the shell).
struct WindowSpec {
    std::string label;
    std::string route; // app-relative URL, e.g. "/#/selector"
    std::string title;
    double width = 0;  // inner size, logical pixels
    double height = 0;
    std::optional<std::pair<double, double>> position; // top-left, logical pixels
    bool decorations = true;
    bool always_on_top = false;
    bool resizable = true;
    bool maximizable = true;
    bool centered = false;
    bool visible = true;
};

// The one door through which program code (commands, tray handlers, watchers) reaches windows
// and events. Callable from any thread: a backend carries requests to the thread that owns the
// windows and returns once they are handled. Failures are the shell's own error texts.
class AppHandle {
  public:
    virtual ~AppHandle() = default;

    virtual bool window_exists(const std::string& label) = 0;
    virtual Result<bool> is_visible(const std::string& label) = 0;
    virtual Result<void> show(const std::string& label) = 0;
    virtual Result<void> hide(const std::string& label) = 0;
    virtual Result<void> set_focus(const std::string& label) = 0;
    virtual Result<void> unminimize(const std::string& label) = 0;
    virtual Result<void> close(const std::string& label) = 0;
    // Fails when a window with the label exists already.
    virtual Result<void> create_window(const WindowSpec& recipe) = 0;
    // Delivers an event without payload to every window's page.
    virtual void emit_all(const std::string& event) = 0;
    // Ends the process's event loop with this exit code.
    virtual void exit(int code) = 0;
};

} // namespace bramm
