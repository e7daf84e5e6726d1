#pragma once

// projects.json as an untyped document, for every user except get_projects: the writers
// (update_project_setting, scaffold_project, import_session) and the readers that only look an
// entry up by its `id` (the duplicate checks, export_project, launch_claude_session). Entries
// need not be valid in the typed sense to be found.
//
// Writers hold lock_registry() (registry_lock.hpp: this process's projects_json_mutex() turn,
// then the lock file other processes of the program take) from before their read until after
// their write:
//
//     auto guard = lock_registry(data_dir);                // error: it stayed held too long
//     auto doc = read_registry_document(data_dir);          // error: stage + message
//     if (json::Value* entry = find_project_entry(*doc, id)) ...
//     auto written = write_registry_document(data_dir, *doc); // the file output form

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "json.hpp"
#include "result.hpp"

namespace bramm {

// <data dir>/projects.json.
std::filesystem::path registry_path(const std::filesystem::path& data_dir);

// Why the registry could not be loaded: the read failed (the system's text, e.g. "No such file
// or directory (os error 2)" or "stream did not contain valid UTF-8") or the text is not JSON
// (the parser's message ending in " at line L column C"). Callers put their own prefix before it.
struct RegistryLoadError {
    enum class Stage { Read, Parse } stage = Stage::Read;
    std::string message;
};

// Reads projects.json whole as UTF-8 text and parses it as a generic document (a repeated
// member keeps its last value; nesting deeper than 128 levels is refused).
std::expected<json::Value, RegistryLoadError>
read_registry_document(const std::filesystem::path& data_dir);

// The first element of the document's `projects` array that is an object whose `id` member is a
// string equal to `id` (exact comparison), or null: also when the document is not an object or
// `projects` is missing or not an array.
json::Value* find_project_entry(json::Value& document, std::string_view id);
const json::Value* find_project_entry(const json::Value& document, std::string_view id);

// What the unlocked early check of the creating commands found in projects.json.
enum class EarlyRegistryCheck {
    Clear,          // not listed; also when the file cannot be read or parsed
    Listed,         // an entry with this id is listed
    NoProjectsList, // the document has no `projects` array to list a new project in
};

// The unlocked early check of the creating commands, made before they write anything. A read or
// parse failure is left to the locked registration, which reports it.
EarlyRegistryCheck check_registry_early(const std::filesystem::path& data_dir, std::string_view id);

// What add_project_entry did.
enum class AppendOutcome {
    Appended,       // the entry is now the last element of `projects`
    Duplicate,      // an entry with the same id is already listed; nothing changed
    NoProjectsList, // the document has no `projects` array; nothing changed
};

// Appends `entry` (an object whose `id` member is a string) to the `projects` array unless an
// entry with that id is already there.
AppendOutcome add_project_entry(json::Value& document, const json::Value& entry);

// Serialises the whole document in the file output form (json::write_pretty) and writes it over
// projects.json in place. On failure, the system's text alone.
Result<void> write_registry_document(const std::filesystem::path& data_dir,
                                     const json::Value& document);

} // namespace bramm
