#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands/dispatcher.hpp"
#include "commands/runtime.hpp"
#include "config/context.hpp"
#include "shell/app_handle.hpp"

namespace bramm {

// A mouse event on a tray icon.
enum class TrayEventKind { Click, DoubleClick, Enter, Move, Leave };
enum class MouseButton { Left, Right, Middle };
enum class ButtonState { Up, Down };

struct TrayIconEvent {
    std::string icon_id;
    TrayEventKind kind = TrayEventKind::Click;
    MouseButton button = MouseButton::Left;
    ButtonState state = ButtonState::Up;
};

// A plain text menu item.
struct MenuItem {
    std::string id;
    std::string text;
    bool enabled = true;
};

// A tray icon the program asks for, with its menu and handlers (called on the main thread).
struct TrayIconSpec {
    std::optional<config::Image> icon;
    std::vector<MenuItem> menu;
    bool show_menu_on_left_click = true;
    std::function<void(AppHandle&, const std::string& item_id)> on_menu_event;
    std::function<void(AppHandle&, const TrayIconEvent&)> on_icon_event;
};

// What the set-up step gets to work with: the running application before its first event.
class ShellApp {
  public:
    virtual ~ShellApp() = default;
    // The application handle, shared with tasks and handlers.
    virtual std::shared_ptr<AppHandle> handle() = 0;
    // The shell's shared task runtime.
    virtual TaskRuntime& runtime() = 0;
    // The default icon of the windows, when the application has one.
    virtual std::optional<config::Image> default_window_icon() = 0;
    // Creates a tray icon; gives its id (never "main").
    virtual Result<std::string> create_tray_icon(TrayIconSpec recipe) = 0;
};

// Called on the main thread when the executable is started again: (app, arguments, directory).
using SecondInstanceHandler =
    std::function<void(AppHandle&, const std::vector<std::string>&, const std::string&)>;

// An extension of the shell with its settings (besides the single-instance one).
struct ShellExtension {
    std::string name; // "shell", "fs", "process", "notification"
    json::Value settings = nullptr;
};

// Assembles and runs the application; the start-up code drives it in its own order.
class ShellBuilder {
  public:
    virtual ~ShellBuilder() = default;
    virtual void add_single_instance(SecondInstanceHandler on_second_instance) = 0;
    virtual void add_extension(ShellExtension extension) = 0;
    // The handler of the program's own commands (the dispatcher).
    virtual void set_command_handler(std::function<bool(Call, TaskRuntime&)> handler) = 0;
    // The set-up step, run once on the main thread after `main` exists.
    virtual void set_setup(std::function<Result<void>(ShellApp&)> setup) = 0;
    // Builds the application from the context and runs its event loop; gives the exit code,
    // or the error that stopped building or running it. A second launch never returns here:
    // the shell hands over to the running instance and ends the process with status 0.
    virtual Result<int> run(config::AppContext context) = 0;
};

} // namespace bramm
