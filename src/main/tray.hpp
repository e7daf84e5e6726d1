#pragma once

#include <string>
#include <vector>

#include "shell/shell.hpp"

namespace bramm {

// The program's tray menu, top to bottom (the two separators are disabled text items).
std::vector<MenuItem> tray_menu_items();

// A click on an item of the tray menu. Window errors are ignored.
void on_tray_menu_event(AppHandle& app, const std::string& id);

// A mouse event on the program's tray icon: a released left click brings `main` forward.
void on_tray_icon_event(AppHandle& app, const TrayIconEvent& event);

} // namespace bramm
