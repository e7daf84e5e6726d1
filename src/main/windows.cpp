/*
 * Holds the four-widget table and builds window recipes from it. Every recipe starts from
 * on_demand's fixed style; widget_window adds the table position, and the two selector recipes
 * differ only in centring versus a fixed 400, 150.
 */
#include "windows.hpp"

#include <array>

namespace bramm {

namespace {

// Columns are label, title, width, height, x, y; all widgets share x = 50 and stack downward.
constexpr std::array<WidgetRow, 4> widgets = {{
    {"widget-turn-count", "Turn Count", 240, 190, 50, 100},
    {"widget-hook-status", "Hook Status", 240, 120, 50, 300},
    {"widget-quick-actions", "Quick Actions", 240, 140, 50, 430},
    {"widget-bramm", "Bramm", 140, 160, 50, 580},
}};

// Steps shared by every on-demand window: no frame, above the others, fixed size, visible.
WindowSpec on_demand(std::string label, std::string route, std::string title, double width,
                     double height) {
    WindowSpec recipe;
    recipe.label = std::move(label);
    recipe.route = std::move(route);
    recipe.title = std::move(title);
    recipe.width = width;
    recipe.height = height;
    recipe.decorations = false;
    recipe.always_on_top = true;
    recipe.resizable = false;
    recipe.maximizable = false;
    recipe.visible = true;
    return recipe;
}

} // namespace

std::span<const WidgetRow> widget_table() { return widgets; }

const WidgetRow* find_widget(std::string_view label) {
    // Linear scan for an exact label; the first match is returned.
    for (const auto& row : widgets)
        if (row.label == label) return &row;
    return nullptr;
}

std::string widget_route(std::string_view label) {
    std::string name(label);
    constexpr std::string_view prefix = "widget-";
    // Each found "widget-" is erased and the search resumes at the cut, so every occurrence goes:
    // "widget-turn-count" gives "/#/widget/turn-count".
    for (auto at = name.find(prefix); at != std::string::npos; at = name.find(prefix, at))
        name.erase(at, prefix.size());
    return "/#/widget/" + name;
}

WindowSpec widget_window(const WidgetRow& row) {
    WindowSpec recipe = on_demand(std::string(row.label), widget_route(row.label),
                                std::string(row.title), row.width, row.height);
    recipe.position = std::pair{row.x, row.y};
    return recipe;
}

WindowSpec selector_window_centred() {
    WindowSpec recipe =
        on_demand(std::string(selector_label), "/#/selector", "Select Project", 460, 400);
    // No position is set here, so centring alone places the window.
    recipe.centered = true;
    return recipe;
}

WindowSpec selector_window_placed() {
    WindowSpec recipe =
        on_demand(std::string(selector_label), "/#/selector", "Select Project", 460, 400);
    recipe.position = std::pair{400.0, 150.0};
    return recipe;
}

} // namespace bramm
