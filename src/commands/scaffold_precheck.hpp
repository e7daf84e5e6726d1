#pragma once

#include <filesystem>
#include <string_view>

#include "result.hpp"

namespace bramm {

// What to do with one file a creating command would write.
enum class PrecheckOutcome {
    Write, // the target does not exist
    Skip,  // the target already holds exactly this content
};

// The refuse-to-overwrite test shared by scaffold_project and import_session. Reads the target
// and writes nothing. An existing file with other bytes is refused ("<command>: refusing to
// overwrite existing file '<path>' - ..."); a target that cannot be read for another reason (a
// directory, no access, a file where a folder should be) gives "<command>: cannot inspect
// existing '<path>': <system text>".
Result<PrecheckOutcome> precheck_scaffold_target(std::string_view command,
                                                 const std::filesystem::path& target,
                                                 std::string_view content);

} // namespace bramm
