#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "shell/app_handle.hpp"

namespace bramm {

inline constexpr std::string_view main_label = "main";
inline constexpr std::string_view selector_label = "project-selector";

// One desktop widget: label, title, inner size and top-left position (logical pixels).
struct WidgetRow {
    std::string_view label;
    std::string_view title;
    double width, height, x, y;
};

// The four widgets, in the order of "Show All Widgets" and "Hide All Widgets".
std::span<const WidgetRow> widget_table();

// The widget row of a label, or nothing when the label is not a widget's.
const WidgetRow* find_widget(std::string_view label);

// "/#/widget/" followed by the label with every "widget-" removed.
std::string widget_route(std::string_view label);

// The recipe for a widget window: undecorated, always on top, fixed size, at its table position.
WindowSpec widget_window(const WidgetRow& row);

// The selector, centred on the screen (tray menu and selection requests).
WindowSpec selector_window_centred();

// The selector at 400, 150 (`toggle_widget`, that is the dashboard).
WindowSpec selector_window_placed();

} // namespace bramm
