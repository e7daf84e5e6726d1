/*
 * Defines the tray menu and answers its items and clicks on the icon. on_tray_menu_event
 * dispatches on the item id: fixed ids for the dashboard, selector, show-all, hide-all and quit,
 * and "toggle-" plus a widget label for each widget item, looked up in the widget table. Missing
 * windows are built from their recipes, existing ones shown, hidden or focused.
 */
#include "tray.hpp"

#include "main/windows.hpp"

namespace bramm {

std::vector<MenuItem> tray_menu_items() {
    return {
        {"show", "Show Dashboard", true},
        {"select-project", "Select Project...", true},
        {"sep1", "-- Widgets --", false},
        {"toggle-widget-turn-count", "Toggle Turn Count", true},
        {"toggle-widget-hook-status", "Toggle Hook Status", true},
        {"toggle-widget-quick-actions", "Toggle Quick Actions", true},
        {"toggle-widget-bramm", "Toggle Bramm", true},
        {"sep2", "------------", false},
        {"show-all-widgets", "Show All Widgets", true},
        {"hide-all-widgets", "Hide All Widgets", true},
        {"quit", "Quit TavrickBRAMM", true},
    };
}

namespace {

// Creates a widget from its table row and, when that worked, focuses it.
void create_and_focus(AppHandle& app, const WidgetRow& row) {
    if (app.create_window(widget_window(row))) (void)app.set_focus(std::string(row.label));
}

void show_and_focus(AppHandle& app, const std::string& label) {
    (void)app.show(label);
    (void)app.set_focus(label);
}

} // namespace

void on_tray_menu_event(AppHandle& app, const std::string& id) {
    const std::string main(main_label);
    const std::string selector(selector_label);

    if (id == "show") {
        // The dashboard is never recreated; without a main window nothing happens.
        if (app.window_exists(main)) show_and_focus(app, main);
        return;
    }
    if (id == "select-project") {
        if (app.window_exists(selector))
            show_and_focus(app, selector);
        else if (app.create_window(selector_window_centred()))
            (void)app.set_focus(selector);
        return;
    }
    if (id == "show-all-widgets") {
        for (const auto& row : widget_table()) {
            std::string label(row.label);
            if (!app.window_exists(label)) {
                create_and_focus(app, row);
            } else if (!app.is_visible(label).value_or(false)) {
                show_and_focus(app, label);
            }
        }
        return;
    }
    if (id == "hide-all-widgets") {
        for (const auto& row : widget_table()) {
            std::string label(row.label);
            if (app.window_exists(label)) (void)app.hide(label);
        }
        return;
    }
    if (id.starts_with("toggle-")) {
        // 7 is the length of "toggle-"; an unknown suffix is ignored.
        const WidgetRow* row = find_widget(std::string_view(id).substr(7));
        if (!row) return;
        std::string label(row->label);
        if (!app.window_exists(label)) {
            create_and_focus(app, *row);
        } else if (app.is_visible(label).value_or(false)) {
            (void)app.hide(label);
        } else {
            show_and_focus(app, label);
        }
        return;
    }
    if (id == "quit") {
        app.exit(0);
        return;
    }
}

void on_tray_icon_event(AppHandle& app, const TrayIconEvent& event) {
    // Only the release of a left click counts; presses and other buttons are ignored.
    if (event.kind != TrayEventKind::Click || event.button != MouseButton::Left ||
        event.state != ButtonState::Up)
        return;
    const std::string main(main_label);
    if (!app.window_exists(main)) return;
    (void)app.unminimize(main);
    (void)app.show(main);
    (void)app.set_focus(main);
}

} // namespace bramm
