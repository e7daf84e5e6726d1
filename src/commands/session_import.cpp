/*
 * Imports an existing folder as a project: it checks the registry for the id, writes the
 * .vennok/core/product-overview.md and .vennok/manifest.json scaffold, then adds the project to
 * the registry. The registry check and both file prechecks run before any folder is created or
 * file is written here, so a refusal at any of them stops the import with nothing new on disk. A
 * precheck outcome decides whether each file is written. The reply and the registry entry both use
 * the slash form of the folder.
 */
#include <system_error>

#include "commands.hpp"
#include "helpers.hpp"
#include "new_project.hpp"
#include "project_registry.hpp"
#include "scaffold_precheck.hpp"
#include "session_scan.hpp"
#include "unicode_case.hpp"

namespace bramm {

Result<std::string> import_session(const std::string& directory, const std::string& name,
                                   const std::string& id, const std::string& description) {
    constexpr std::string_view command = "import_session";
    const std::string prefix = std::string(command) + ": ";
    auto data_dir = resolve_data_dir();
    if (!data_dir) return fail(prefix + data_dir.error());
    // The folder as transcripts name it may use backslashes; the slash form serves the paths on
    // disk, the registry and the reply alike.
    const std::string slash_directory = replace_char_with_slash(directory, '\\');
    // The id is checked against the registry first, so a refused id stops the import before
    // anything is scaffolded.
    if (auto listed = precheck_registry(command, *data_dir, id); !listed) return fail(listed.error());

    const fs::path store = fs::path(slash_directory) / ".vennok";
    const fs::path fragments = store / "core";
    const fs::path fragment_path = fragments / "product-overview.md";
    const fs::path manifest_path = store / "manifest.json";
    const std::string fragment =
        first_fragment_text(name, description, "Imported from existing Claude Code session.");
    const std::string manifest = new_manifest_text();

    // Only a Write outcome leads to writing a file; any other successful outcome leaves that
    // target as it is and the import goes on.
    auto fragment_check = precheck_scaffold_target(command, fragment_path, fragment);
    if (!fragment_check) return fail(fragment_check.error());
    auto manifest_check = precheck_scaffold_target(command, manifest_path, manifest);
    if (!manifest_check) return fail(manifest_check.error());

    std::error_code ec;
    // Creates .vennok and .vennok/core in one call; folders that already exist are not an error.
    fs::create_directories(fragments, ec);
    if (ec) return fail(prefix + "failed to create .vennok/core dir: " + describe_error(ec));
    if (*fragment_check == PrecheckOutcome::Write) {
        if (auto w = create_checked_target(command, fragment_path, fragment,
                                           prefix + "failed to write product-overview.md: ");
            !w)
            return fail(w.error());
    }
    if (*manifest_check == PrecheckOutcome::Write) {
        if (auto w = create_checked_target(command, manifest_path, manifest,
                                           prefix + "failed to write manifest.json: ");
            !w)
            return fail(w.error());
    }

    // The id is passed twice, once as given and once upper-cased by to_upper_unicode.
    auto entry = new_project_entry(slash_directory, name, id, to_upper_unicode(id), description);
    if (auto r = register_new_project(command, *data_dir, entry); !r) return fail(r.error());
    return "Imported project '" + name + "' at " + slash_directory;
}

} // namespace bramm
