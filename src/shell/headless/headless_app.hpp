#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "../app_handle.hpp"

namespace bramm {

// An in-memory AppHandle: windows are records, every request is logged so tests can assert
// what was asked. Failures can be injected per operation and label.
class HeadlessApp : public AppHandle {
  public:
    struct Window {
        WindowSpec recipe;
        bool visible = true;
        bool minimized = false;
        bool focused = false;
    };

    bool window_exists(const std::string& label) override;
    Result<bool> is_visible(const std::string& label) override;
    Result<void> show(const std::string& label) override;
    Result<void> hide(const std::string& label) override;
    Result<void> set_focus(const std::string& label) override;
    Result<void> unminimize(const std::string& label) override;
    Result<void> close(const std::string& label) override;
    Result<void> create_window(const WindowSpec& recipe) override;
    void emit_all(const std::string& event) override;
    void exit(int code) override;

    // Adds a window as the shell would have created it (e.g. `main` from the configuration).
    void add_window(const WindowSpec& recipe, bool visible = true);
    // Makes the next calls of `operation` ("show", "hide", ...) on `label` fail with `text`.
    void fail_next(const std::string& operation, const std::string& label, const std::string& text);
    void set_minimized(const std::string& label, bool minimized);

    std::vector<std::string> calls() const;  // "show main", "create widget-bramm", ...
    std::vector<std::string> events() const; // emitted event names, in order
    std::optional<Window> window(const std::string& label) const;
    std::optional<int> exit_code() const;

  private:
    Result<void> injected(const std::string& operation, const std::string& label);
    void log(std::string entry);

    mutable std::mutex m_mutex;
    std::map<std::string, Window> m_windows;
    std::map<std::pair<std::string, std::string>, std::string> m_failures;
    std::vector<std::string> m_calls;
    std::vector<std::string> m_events;
    std::optional<int> m_exit;
};

} // namespace bramm
