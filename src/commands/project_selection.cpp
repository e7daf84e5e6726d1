#include <array>
#include <string_view>

#include "commands.hpp"
#include "helpers.hpp"
#include "project_registry.hpp"
#include "registry_lock.hpp"
#include "shell/app_handle.hpp"

namespace bramm {

Result<std::string> select_project(AppHandle& app, const std::string& id) {
    auto data_dir = resolve_data_dir();
    if (!data_dir) return fail("select_project: " + data_dir.error());
    // Both files hold the id byte for byte. session-env/ belongs to the hook scripts and is not
    // created here: without it the selection cannot be answered.
    const fs::path session_env = *data_dir / "session-env";
    if (auto w = write_file(session_env / "tauri-selection", id); !w)
        return fail("select_project: failed to write selection: " + w.error());
    if (auto w = write_file(session_env / "active-project", id); !w)
        return fail("select_project: failed to write active project: " + w.error());
    // The selector's work is done once the answer is on disk; whether it closes does not matter.
    if (app.window_exists("project-selector")) (void)app.close("project-selector");
    return id;
}

namespace {

// The members update_project_setting may set, in the order its refusal lists them.
constexpr std::array<std::string_view, 9> setting_keys = {
    "name", "description", "directory", "claudeMd", "tags",
    "vault", "progressFile", "requireDocumentation", "mountLetter"};

bool is_setting_key(std::string_view key) {
    for (auto k : setting_keys)
        if (k == key) return true;
    return false;
}

std::string invalid_key_text(const std::string& key) {
    std::string text = "Invalid setting key '" + key + "'. Allowed keys: ";
    for (std::size_t i = 0; i < setting_keys.size(); ++i) {
        if (i) text += ", ";
        text += setting_keys[i];
    }
    return text;
}

} // namespace

Result<std::string> update_project_setting(const std::string& id, const std::string& key,
                                           const json::Value& value) {
    if (!is_setting_key(key)) return fail(invalid_key_text(key));
    auto data_dir = resolve_data_dir();
    if (!data_dir) return fail("update_project_setting: " + data_dir.error());

    auto guard = lock_registry(*data_dir);
    if (!guard)
        return fail("update_project_setting: " + guard.error());
    auto doc = read_registry_document(*data_dir);
    if (!doc) return fail(doc.error().message);
    json::Value* entry = find_project_entry(*doc, id);
    if (!entry) return fail("Project '" + id + "' not found in projects.json");
    (*entry)[key] = value;
    // Written deeper than its readers accept, the registry could never be read again.
    if (json::nesting_depth(*doc) > json::max_depth) return fail("value nested too deeply");
    if (auto w = write_registry_document(*data_dir, *doc); !w) return fail(w.error());
    guard->release();
    return "Updated " + key + " for " + id;
}

} // namespace bramm
