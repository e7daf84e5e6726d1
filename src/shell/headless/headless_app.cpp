/*
 * In-memory AppHandle for tests: each window operation takes the mutex, appends "<op> <label>" to
 * the call log, uses up a pending injected failure for that operation and label if there is one,
 * and only then looks up the window record by label. The test-side helpers (add_window, fail_next,
 * set_minimized) change the same state without logging anything, and the read-back accessors copy
 * state out under the same mutex. Because logging comes before the failure check, a call that
 * fails still shows up in calls().
 */
#include "headless_app.hpp"

namespace bramm {

void HeadlessApp::log(std::string entry) { m_calls.push_back(std::move(entry)); }

// A failure is erased as soon as it is found, so only one call fails: after fail_next("show",
// "main", "x"), the first show("main") fails with "x" and the second goes on to the window lookup.
Result<void> HeadlessApp::injected(const std::string& operation, const std::string& label) {
    auto it = m_failures.find({operation, label});
    if (it == m_failures.end()) return {};
    std::string text = it->second;
    m_failures.erase(it);
    return fail(text);
}

// Neither logs nor consults injected failures, so it never fails and leaves calls() unchanged.
bool HeadlessApp::window_exists(const std::string& label) {
    std::lock_guard lock(m_mutex);
    return m_windows.contains(label);
}

Result<bool> HeadlessApp::is_visible(const std::string& label) {
    std::lock_guard lock(m_mutex);
    log("is_visible " + label);
    // The error is re-wrapped because the injected result is Result<void> while this method
    // returns Result<bool>.
    if (auto r = injected("is_visible", label); !r) return fail(r.error());
    auto it = m_windows.find(label);
    if (it == m_windows.end()) return fail("window not found");
    return it->second.visible;
}

// `#op` turns the method name into a string, so show("main") logs "show main" and looks up the
// failure key ("show", "main"). Each operation runs lock, log, injection check, window lookup,
// then `body` on the found record `w`.
#define BRAMM_WINDOW_OP(op, body)                                                                  \
    Result<void> HeadlessApp::op(const std::string& label) {                                       \
        std::lock_guard lock(m_mutex);                                                             \
        log(#op " " + label);                                                                      \
        if (auto r = injected(#op, label); !r) return r;                                           \
        auto it = m_windows.find(label);                                                           \
        if (it == m_windows.end()) return fail("window not found");                                \
        Window& w = it->second;                                                                    \
        body;                                                                                      \
        return {};                                                                                 \
    }

BRAMM_WINDOW_OP(show, w.visible = true)
BRAMM_WINDOW_OP(hide, w.visible = false; w.focused = false)
// Like the desktop shell's, focusing a minimized window also brings it back.
BRAMM_WINDOW_OP(set_focus, for (auto& [l, other] : m_windows) other.focused = false;
                w.focused = true; w.minimized = false)
BRAMM_WINDOW_OP(unminimize, w.minimized = false)
BRAMM_WINDOW_OP(close, (void)w; m_windows.erase(it))

#undef BRAMM_WINDOW_OP

Result<void> HeadlessApp::create_window(const WindowSpec& recipe) {
    std::lock_guard lock(m_mutex);
    log("create " + recipe.label);
    if (auto r = injected("create", recipe.label); !r) return r;
    // The log entry and the failure check come first, so a refused duplicate is still logged. A
    // new record starts with the spec's visibility, not minimized and not focused.
    if (m_windows.contains(recipe.label))
        return fail("a window with the label `" + recipe.label + "` already exists");
    m_windows[recipe.label] = Window{recipe, recipe.visible, false, false};
    return {};
}

void HeadlessApp::emit_all(const std::string& event) {
    std::lock_guard lock(m_mutex);
    m_events.push_back(event);
}

void HeadlessApp::exit(int code) {
    std::lock_guard lock(m_mutex);
    log("exit " + std::to_string(code));
    m_exit = code;
}

// Unlike create_window, this replaces any record with the same label and logs nothing.
void HeadlessApp::add_window(const WindowSpec& recipe, bool visible) {
    std::lock_guard lock(m_mutex);
    m_windows[recipe.label] = Window{recipe, visible, false, false};
}

void HeadlessApp::fail_next(const std::string& operation, const std::string& label,
                            const std::string& text) {
    std::lock_guard lock(m_mutex);
    // One failure per operation and label: a second fail_next for the same pair replaces the text.
    m_failures[{operation, label}] = text;
}

void HeadlessApp::set_minimized(const std::string& label, bool minimized) {
    std::lock_guard lock(m_mutex);
    // An unknown label is ignored without error.
    if (auto it = m_windows.find(label); it != m_windows.end()) it->second.minimized = minimized;
}

std::vector<std::string> HeadlessApp::calls() const {
    std::lock_guard lock(m_mutex);
    return m_calls;
}

std::vector<std::string> HeadlessApp::events() const {
    std::lock_guard lock(m_mutex);
    return m_events;
}

std::optional<HeadlessApp::Window> HeadlessApp::window(const std::string& label) const {
    std::lock_guard lock(m_mutex);
    auto it = m_windows.find(label);
    if (it == m_windows.end()) return std::nullopt;
    return it->second;
}

std::optional<int> HeadlessApp::exit_code() const {
    std::lock_guard lock(m_mutex);
    return m_exit;
}

} // namespace bramm
