#include "scaffold_precheck.hpp"

#include <cerrno>

#include "helpers.hpp"

namespace bramm {

Result<PrecheckOutcome> precheck_scaffold_target(std::string_view command, const fs::path& target,
                                                 std::string_view content) {
    auto bytes = read_file(target);
    if (bytes) {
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
        if (*again == PrecheckOutcome::Skip) return {};
    }
    return fail(std::string(write_error) + created.error());
}

} // namespace bramm
