/*
 * Declares the command functions the front end reaches, each next to the name of the source file
 * that defines it. Every one returns a Result, either its value or error text, and the
 * declarations match the argument and result types listed in the catalogue. Only toggle_widget and
 * select_project take the application handle, so only they need a live handle when called.
 */
#pragma once

// The 24 commands the front end reaches through the bridge. Each answers its value or the
// user-facing error text; none throws.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json.hpp"
#include "records.hpp"
#include "result.hpp"

namespace bramm {

// A forward declaration is enough because the handle is passed only by reference; this header does
// not need the full class.
class AppHandle;

// hook_status.cpp
Result<HookStatusResponse> get_hook_status();
// Same result type as get_hook_status. The catalogue describes it as a separate name the page
// calls to force a refresh.
Result<HookStatusResponse> force_hook_check();

// claude_md.cpp
Result<std::string> read_claude_md(const std::string& path);

// memory_store.cpp
Result<std::vector<MemoryFragment>> get_memory_fragments(const std::string& project_dir);
// The fragment path is taken together with the project directory it belongs to, matching the two
// catalogue arguments.
Result<std::string> read_fragment(const std::string& project_dir, const std::string& fragment_path);

// turn_count.cpp
Result<TurnCountInfo> get_turn_count();
// Both of these answer with a message string rather than a record.
Result<std::string> reset_turn_count();
Result<std::string> trigger_documentation();

// toggle_widget.cpp (over the window table of the application)
Result<std::string> toggle_widget(AppHandle& app, const std::string& label);

// project_registry.cpp
Result<ProjectRegistry> get_projects();

// project_selection.cpp
Result<std::string> select_project(AppHandle& app, const std::string& id);
// The only argument typed as a free JSON value; it is why the catalogue flags its JSON value type.
Result<std::string> update_project_setting(const std::string& id, const std::string& key,
                                           const json::Value& value);

// activity_log.cpp
Result<std::vector<json::Value>> get_activity_log();

// session_trend.cpp
Result<std::vector<TrendPoint>> get_session_trend();

// session_launch.cpp
Result<std::string> launch_claude_session(const std::string& mode,
                                          const std::optional<std::string>& project_id);

// scaffold.cpp
Result<std::string> scaffold_project(const std::string& name, const std::string& id,
                                     const std::string& directory, const std::string& description);

// session_scan.cpp
Result<std::vector<ClaudeSessionInfo>> scan_claude_sessions();

// session_import.cpp
Result<std::string> import_session(const std::string& directory, const std::string& name,
                                   const std::string& id, const std::string& description);

// features.cpp
Result<FeatureFlags> get_features();
// The days value is answered as a plain number, registered as "unsigned 32-bit integer".
Result<std::uint32_t> get_retention_setting();
Result<std::string> set_retention_setting(std::uint32_t days);
// Carries no value on success; the catalogue lists its result as "nothing".
Result<void> set_retention_configured(bool value);

// engine_commands.cpp
Result<std::string> export_project(const std::string& project_id, const std::string& out_dir,
                                   bool with_sessions);
// The three overrides are optional, matching the "nullable string" arguments in the catalogue.
Result<std::string> import_project(const std::string& archive_path,
                                   const std::string& dest_directory,
                                   const std::optional<std::string>& new_home,
                                   const std::optional<std::string>& new_bramm_home,
                                   const std::optional<std::string>& new_project_root);

} // namespace bramm
