#pragma once

// The pieces scaffold_project and import_session share: the memory store's first files, the
// registry entry of a new project and its locked registration.

#include <filesystem>
#include <string>
#include <string_view>

#include "json.hpp"
#include "result.hpp"

namespace bramm {

// The manifest of a new memory store: one fragment core/product-overview.md ("identity",
// "overview", priority "always", weight 1.0, no size, no date), version "1.0", in the file
// output form (sixteen lines, no final newline).
std::string new_manifest_text();

// The first fragment: "# <name>", blank, the description, blank, `closing_line`, each line
// ending in a line feed.
std::string first_fragment_text(std::string_view name, std::string_view description,
                                 std::string_view closing_line);

// The registry entry of a new project, built from the directory in slash form and the
// upper-cased id: claudeMd, description, directory, id, name, progressFile,
// requireDocumentation (true). No vault, mountLetter or tags.
json::Value new_project_entry(const std::string& slash_directory, const std::string& name,
                              const std::string& id, const std::string& upper_id,
                              const std::string& description);

// Appends `entry` to projects.json under projects_json_mutex: read, parse, refuse a listed id,
// append, write the whole document back. Every text begins with "<command>: ". A registry
// without a `projects` array is refused and left as it is: there is nowhere to list the project.
Result<void> register_new_project(std::string_view command, const std::filesystem::path& data_dir,
                                  const json::Value& entry);

// The creating commands' check of projects.json before they write anything: a listed id is
// refused with the duplicate text, a registry without a `projects` array with the text of
// register_new_project. A file that cannot be read or parsed passes; the registration reports it.
Result<void> precheck_registry(std::string_view command, const std::filesystem::path& data_dir,
                               std::string_view id);

} // namespace bramm
