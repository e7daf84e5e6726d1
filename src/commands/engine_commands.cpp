// export_project and import_project: thin wrappers that check their arguments, find the engine
// script and run it. The bundle work, the second project lookup of an export and the
// registration of an imported project belong to the engines.

#include <chrono>
#include <string>
#include <string_view>

#include "commands.hpp"
#include "engine_runner.hpp"
#include "helpers.hpp"
#include "project_registry.hpp"
#include "registry_lock.hpp"

namespace bramm {

namespace {

bool is_blank(std::string_view text) { return trim_unicode(text).empty(); }

// The last line of `output` that has text, trimmed; empty when every line is blank. Lines end
// at "\n"; a "\r" before it belongs to the break.
std::string_view last_non_blank_line(std::string_view output) {
    std::size_t end = output.size();
    while (true) {
        std::size_t cut = end == 0 ? std::string_view::npos : output.rfind('\n', end - 1);
        std::size_t begin = cut == std::string_view::npos ? 0 : cut + 1;
        std::string_view line = output.substr(begin, end - begin);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (auto trimmed = trim_unicode(line); !trimmed.empty()) return trimmed;
        if (cut == std::string_view::npos) return {};
        end = cut;
    }
}

// Looks the project up under the registry lock, which is released before the engine starts. The
// lock is waited for as long as every writer waits for it: one stuck in its file access (a hung
// network mount) must not leave the export without an answer.
Result<void> find_project_for_export(const std::string& project_id) {
    auto guard = projects_json_mutex().lock_until(std::chrono::steady_clock::now() + data_file_lock_wait);
    if (!guard)
        return fail("export_project: timed out after " + std::to_string(data_file_lock_wait.count()) +
                    " s waiting for this process's turn at projects.json, held by another writer; "
                    "nothing was exported");
    auto data_dir = resolve_data_dir();
    if (!data_dir) return fail("export_project: " + data_dir.error());
    auto document = read_registry_document(*data_dir);
    if (!document) {
        const char* what = document.error().stage == RegistryLoadError::Stage::Read
                               ? "export_project: failed to read projects.json: "
                               : "export_project: failed to parse projects.json: ";
        return fail(what + document.error().message);
    }
    if (!find_project_entry(*document, project_id))
        return fail("export_project: project '" + project_id + "' not found in projects.json");
    return {};
}

} // namespace

Result<std::string> export_project(const std::string& project_id, const std::string& out_dir,
                                   bool with_sessions) {
    if (is_blank(project_id)) return fail("export_project: project_id is required");
    if (is_blank(out_dir)) return fail("export_project: out_dir is required");
    if (contains_shell_metachar(project_id))
        return fail("export_project: project_id contains invalid characters");
    if (has_parent_component(project_id))
        return fail("export_project: project_id contains path traversal");

    if (auto found = find_project_for_export(project_id); !found) return fail(found.error());

    auto script = resolve_engine_script("BRAMM_EXPORT_SCRIPT", "bramm-export.sh");
    if (!script) return fail("export_project: " + script.error());

    std::vector<std::string> args{"--project", project_id, "--out", out_dir};
    if (with_sessions) args.emplace_back("--with-sessions");

    auto output = run_engine(*script, args);
    if (!output) return fail("export_project: " + output.error());

    std::string_view archive = last_non_blank_line(*output);
    if (archive.empty())
        return fail("export_project: engine succeeded but produced no archive path. Output:\n" +
                    std::string(trim_unicode(*output)));
    return std::string(archive);
}

Result<std::string> import_project(const std::string& archive_path,
                                   const std::string& dest_directory,
                                   const std::optional<std::string>& new_home,
                                   const std::optional<std::string>& new_bramm_home,
                                   const std::optional<std::string>& new_project_root) {
    if (is_blank(archive_path)) return fail("import_project: archive_path is required");
    if (is_blank(dest_directory)) return fail("import_project: dest_directory is required");
    if (has_parent_component(dest_directory))
        return fail("import_project: dest_directory contains path traversal");

    auto script = resolve_engine_script("BRAMM_IMPORT_SCRIPT", "bramm-import.sh");
    if (!script) return fail("import_project: " + script.error());

    std::vector<std::string> args{"--archive", archive_path, "--dest", dest_directory};
    push_optional_flag(args, "--home", new_home);
    push_optional_flag(args, "--bramm-home", new_bramm_home);
    push_optional_flag(args, "--project-root", new_project_root);
    args.emplace_back("--yes");

    auto output = run_engine(*script, args);
    if (!output) return fail("import_project: " + output.error());
    return std::string(trim_unicode(*output));
}

} // namespace bramm
