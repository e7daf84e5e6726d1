/*
 * Builds the first files of a new memory store and a new project's registry entry, then lists that
 * entry in projects.json. precheck_registry is an unlocked early test. register_new_project
 * repeats the same duplicate and missing-list tests under the registry lock, because the file can
 * change between the two calls. Both report through the same text helpers, so either stage gives
 * the same wording.
 */
#include "new_project.hpp"

#include "project_registry.hpp"
#include "registry_lock.hpp"

namespace bramm {

std::string new_manifest_text() {
    // Nulls are written as JSON null, which read_nullable in the manifest reader reads as none.
    json::Value fragment = {
        {"lastModified", nullptr},
        {"path", "core/product-overview.md"},
        {"priority", "always"},
        {"sizeTokens", nullptr},
        {"tags", json::Value::array({"identity", "overview"})},
        {"weight", 1.0},
    };
    json::Value manifest = {{"fragments", json::Value::array({fragment})}, {"version", "1.0"}};
    return json::write_pretty(manifest);
}

std::string first_fragment_text(std::string_view name, std::string_view description,
                                std::string_view closing_line) {
    std::string text;
    // For name "Demo", description "D" and closing line "C" the result is "# Demo\n\nD\n\nC\n".
    text.append("# ").append(name).append("\n\n");
    text.append(description).append("\n\n");
    text.append(closing_line).append("\n");
    return text;
}

json::Value new_project_entry(const std::string& slash_directory, const std::string& name,
                              const std::string& id, const std::string& upper_id,
                              const std::string& description) {
    // With slash_directory "/p/x" and upper_id "ABC", claudeMd is "/p/x/CLAUDE.md" and
    // progressFile is "/p/x/ABC-DEVELOPMENT-PROGRESS.md".
    return json::Value{
        {"claudeMd", slash_directory + "/CLAUDE.md"},
        {"description", description},
        {"directory", slash_directory},
        {"id", id},
        {"name", name},
        {"progressFile", slash_directory + "/" + upper_id + "-DEVELOPMENT-PROGRESS.md"},
        {"requireDocumentation", true},
    };
}

namespace {

std::string duplicate_project_text(std::string_view command, std::string_view id) {
    return std::string(command) + ": project with ID '" + std::string(id) + "' already exists";
}

std::string no_projects_list_text(std::string_view command) {
    return std::string(command) +
           ": projects.json has no \"projects\" list; the project was not registered";
}

} // namespace

Result<void> precheck_registry(std::string_view command, const std::filesystem::path& data_dir,
                               std::string_view id) {
    // Clear also covers a registry that cannot be read or parsed; register_new_project reports
    // that case later.
    switch (check_registry_early(data_dir, id)) {
    case EarlyRegistryCheck::Listed: return fail(duplicate_project_text(command, id));
    case EarlyRegistryCheck::NoProjectsList: return fail(no_projects_list_text(command));
    case EarlyRegistryCheck::Clear: break;
    }
    return {};
}

Result<void> register_new_project(std::string_view command, const std::filesystem::path& data_dir,
                                  const json::Value& entry) {
    const std::string prefix = std::string(command) + ": ";
    // The guard lives until return, so the read, the append and the write all happen under one
    // lock.
    auto guard = lock_registry(data_dir);
    if (!guard)
        return fail(prefix + guard.error());
    auto doc = read_registry_document(data_dir);
    if (!doc) {
        // The load stage picks the wording, so a missing file reads "failed to read" and malformed
        // text reads "failed to parse".
        const char* what = doc.error().stage == RegistryLoadError::Stage::Read
                               ? "failed to read projects.json: "
                               : "failed to parse projects.json: ";
        return fail(prefix + what + doc.error().message);
    }
    switch (add_project_entry(*doc, entry)) {
    case AppendOutcome::Duplicate:
        // Relies on `entry` carrying a string "id", as new_project_entry builds it.
        return fail(duplicate_project_text(command, entry.at("id").get_ref<const std::string&>()));
    case AppendOutcome::NoProjectsList:
        return fail(no_projects_list_text(command));
    case AppendOutcome::Appended: break;
    }
    // The file is written only after a successful append; every earlier refusal leaves
    // projects.json untouched.
    if (auto w = write_registry_document(data_dir, *doc); !w)
        return fail(prefix + "failed to write projects.json: " + w.error());
    return {};
}

} // namespace bramm
