/*
 * Builds the URLs of the application's own origin and the JavaScript that links each page to the
 * native side. is_app_uri and app_url both work from app_origin, so any URL made by app_url passes
 * is_app_uri. bridge_script copies a fixed page script and fills in the handler name and window
 * label as JSON string literals. dispatch_script produces one call into the dispatch function that
 * script installs. The call is guarded so it does nothing on a page where the bridge object is
 * absent.
 */
#include "bridge_script.hpp"

#include "commands/json.hpp"

namespace bramm {

bool is_app_uri(std::string_view uri) {
    std::string prefix = std::string(app_origin);
    if (!uri.starts_with(prefix)) return false;
    std::string_view rest = uri.substr(prefix.size());
    return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

std::string app_url(std::string_view route) {
    std::string r(route);
    if (r.empty() || r.front() != '/') r.insert(r.begin(), '/');
    return std::string(app_origin) + r;
}

namespace {

// The page side of the bridge. Calls go out as {cmd, args}; the native side answers
// {ok: value} or {err: text}, and a rejection is always the bare error text.
constexpr std::string_view script_body = R"JS(
(() => {
  "use strict";
  if (window.__BRAMM_INTERNALS__) return;
  const channel = window.webkit && window.webkit.messageHandlers &&
    window.webkit.messageHandlers[HANDLER];
  const listeners = new Map();

  function invoke(cmd, args) {
    if (!channel) return Promise.reject("the native bridge is not available");
    let message;
    try {
      message = JSON.stringify({ cmd: String(cmd), args: args === undefined ? {} : args });
    } catch (e) {
      return Promise.reject(String(e && e.message ? e.message : e));
    }
    return channel.postMessage(message).then(
      (answer) => {
        const reply = typeof answer === "string" ? JSON.parse(answer) : answer;
        if (reply && Object.prototype.hasOwnProperty.call(reply, "err")) throw String(reply.err);
        return reply ? reply.ok : null;
      },
      (error) => { throw String(error && error.message !== undefined ? error.message : error); });
  }

  function listen(event, handler) {
    const name = String(event);
    if (!listeners.has(name)) listeners.set(name, new Set());
    const entry = (e) => handler(e);
    listeners.get(name).add(entry);
    return () => { const set = listeners.get(name); if (set) set.delete(entry); };
  }

  function emit(event, payload) {
    return invoke("plugin:event|emit", { event: String(event), payload: payload === undefined ? null : payload })
      .then(() => undefined);
  }

  function dispatch(event, payload) {
    const set = listeners.get(event);
    if (!set) return;
    for (const handler of Array.from(set)) {
      try { handler({ event, payload }); } catch (e) { console.error(e); }
    }
  }

  const windowCommand = (name) => () => invoke("plugin:window|" + name, { label: LABEL }).then(() => undefined);
  const internals = Object.freeze({ label: LABEL, invoke, listen, emit, dispatch });
  const api = Object.freeze({
    core: Object.freeze({ invoke }),
    event: Object.freeze({ listen, emit }),
    window: Object.freeze({
      label: LABEL,
      hide: windowCommand("hide"),
      show: windowCommand("show"),
      setFocus: windowCommand("set_focus"),
      minimize: windowCommand("minimize"),
      close: windowCommand("close"),
      startDragging: windowCommand("start_dragging"),
      toggleMaximize: windowCommand("internal_toggle_maximize"),
    }),
    fs: Object.freeze({
      read: (rid, len) => invoke("plugin:fs|read", { rid, len }),
      write: (rid, data) => invoke("plugin:fs|write", { rid, data }),
    }),
    notification: Object.freeze({
      isPermissionGranted: () => invoke("plugin:notification|is_permission_granted", {}),
      requestPermission: () => invoke("plugin:notification|request_permission", {}),
      sendNotification: (options) => invoke("plugin:notification|notify", { options }),
    }),
    process: Object.freeze({ exit: (code) => invoke("plugin:process|exit", { code: code || 0 }) }),
    shell: Object.freeze({ open: (path, openWith) => invoke("plugin:shell|open", { path, with: openWith }) }),
  });
  Object.defineProperty(window, "__BRAMM_INTERNALS__", { value: internals, enumerable: false });
  Object.defineProperty(window, "__BRAMM__", { value: api, enumerable: false });
})();
)JS";

// Searching resumes just past the inserted text, so a replacement that itself contains `from` is
// not expanded again.
void replace_all(std::string& text, std::string_view from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

} // namespace

// Both values are inserted as JSON-encoded strings, so quotes or backslashes in a label stay
// inside one JavaScript string literal. Every occurrence of the bare words HANDLER and LABEL in
// the body is replaced, so those words may appear there only where a value belongs.
std::string bridge_script(std::string_view window_label) {
    std::string script(script_body);
    replace_all(script, "HANDLER", json::Value(std::string(bridge_handler)).dump());
    replace_all(script, "LABEL", json::Value(std::string(window_label)).dump());
    return script;
}

// The event name is JSON-encoded, but payload_json is spliced in unchanged and must already be a
// valid expression, such as the text of a JSON dump. The leading && test turns the script into a
// no-op on pages where the bridge did not install itself.
std::string dispatch_script(std::string_view event, std::string_view payload_json) {
    return "window.__BRAMM_INTERNALS__ && window.__BRAMM_INTERNALS__.dispatch(" +
           json::Value(std::string(event)).dump() + ", " + std::string(payload_json) + ");";
}

} // namespace bramm
