/*
 * Keeps creating commands from overwriting files or writing into system folders. is_system_folder
 * judges a path by its first real component. precheck_scaffold_target reads a target without
 * writing and answers write or skip. create_checked_target then creates the file, and
 * scaffold_project prechecks every target before it creates any.
 */
#include "scaffold_precheck.hpp"

#include <algorithm>
#include <cerrno>
#include <iterator>

#include "helpers.hpp"

namespace bramm {

bool is_system_folder(std::string_view full_path) {
    static constexpr std::string_view system_folders[] = {
        "bin", "boot", "dev", "etc", "lib", "lib32", "lib64", "libx32", "proc", "sbin", "sys", "usr",
    };
    // The first component that is neither empty nor ".".
    std::string_view rest = full_path;
    // Example: "//usr/./lib" yields "", "" and then "usr", which decides the answer as true.
    while (!rest.empty()) {
        const auto end = rest.find('/');
        const std::string_view component = rest.substr(0, end);
        if (!component.empty() && component != ".")
            return std::ranges::find(system_folders, component) != std::end(system_folders);
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    // Reached only when every component is empty or ".", as in "/" or "/./".
    return true; // the root folder itself
}

Result<PrecheckOutcome> precheck_scaffold_target(std::string_view command, const fs::path& target,
                                                 std::string_view content) {
    auto bytes = read_file(target);
    if (bytes) {
        // Identical bytes count as already written, so running again over the same content
        // succeeds.
        if (*bytes == content) return PrecheckOutcome::Skip;
        return fail(std::string(command) + ": refusing to overwrite existing file '" + path_text(target) +
                    "' - the target directory already contains files that differ from what would be "
                    "generated. Choose an empty or new directory, or move the existing file aside "
                    "first. No files were changed.");
    }
    // Only a missing file may be written; a plain file standing where a folder of the path
    // should be ("Not a directory") is something in the way, not an absence.
    if (bytes.error().message == describe_errno(ENOENT)) return PrecheckOutcome::Write;
    return fail(std::string(command) + ": cannot inspect existing '" + path_text(target) +
                "': " + bytes.error().message);
}

Result<void> create_checked_target(std::string_view command, const fs::path& target,
                                   std::string_view content, std::string_view write_error) {
    auto created = create_file_whole(target, content);
    if (created) return {};
    if (created.error() == describe_errno(EEXIST)) {
        auto again = precheck_scaffold_target(command, target, content);
        if (!again) return fail(again.error());
        // When the recheck finds the file gone again (Write), the EEXIST text still ends in the
        // write error below.
        if (*again == PrecheckOutcome::Skip) return {};
    }
    return fail(std::string(write_error) + created.error());
}

} // namespace bramm
