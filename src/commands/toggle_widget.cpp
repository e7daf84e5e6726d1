/*
 * Shows, hides or creates the window of a label and reports which with "visible", "hidden" or
 * "created". An existing window flips its visibility; a missing one is built from its widget row,
 * or from the placed selector recipe for the selector label, and any other label fails.
 */
#include "commands.hpp"

#include "main/windows.hpp"
#include "shell/app_handle.hpp"

namespace bramm {

Result<std::string> toggle_widget(AppHandle& app, const std::string& label) {
    if (app.window_exists(label)) {
        // A failed visibility query counts as hidden, so the window is shown.
        bool visible = app.is_visible(label).value_or(false);
        if (visible) {
            if (auto r = app.hide(label); !r) return fail(r.error());
            return "hidden";
        }
        if (auto r = app.show(label); !r) return fail(r.error());
        if (auto r = app.set_focus(label); !r) return fail(r.error());
        return "visible";
    }

    WindowSpec recipe;
    if (const WidgetRow* row = find_widget(label))
        recipe = widget_window(*row);
    else if (label == selector_label)
        recipe = selector_window_placed();
    else
        return fail("Unknown widget '" + label + "'");

    if (auto r = app.create_window(recipe); !r)
        return fail("toggle_widget: failed to create widget '" + label + "': " + r.error());
    (void)app.set_focus(label);
    return "created";
}

} // namespace bramm
