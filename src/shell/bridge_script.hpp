#pragma once

#include <string>
#include <string_view>

namespace bramm {

// The origin every window's page is served from.
inline constexpr std::string_view app_scheme = "bramm";
inline constexpr std::string_view app_origin = "bramm://localhost";

// True when `uri` belongs to the application's own origin (scheme, host and no port).
bool is_app_uri(std::string_view uri);

// The absolute URL of an app-relative route ("/#/selector", "index.html").
std::string app_url(std::string_view route);

// The name of the script message handler that carries calls from the page.
inline constexpr std::string_view bridge_handler = "bramm";

// The script injected at document start into every page of a window: the internal bridge
// object `__BRAMM_INTERNALS__` (label, invoke, listen, emit, dispatch) and the public
// `__BRAMM__` (core, event, window and the extension interfaces).
std::string bridge_script(std::string_view window_label);

// The script that delivers one event (payload as JSON text) to a page's listeners.
std::string dispatch_script(std::string_view event, std::string_view payload_json);

} // namespace bramm
