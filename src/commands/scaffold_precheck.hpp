#pragma once

#include <filesystem>
#include <string_view>

#include "result.hpp"

namespace bramm {

// True for a full path into this system's own folders: the root folder itself, or a path at or
// below /bin, /boot, /dev, /etc, /lib, /lib32, /lib64, /libx32, /proc, /sbin, /sys or /usr,
// read after its "." and empty components are dropped ("//usr/./lib" is /usr/lib). Only the
// text is examined; "/usrx" and "/srv" are not system folders.
bool is_system_folder(std::string_view full_path);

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

// Writes a target that the precheck found missing, whole or not at all (create_file_whole); a
// failure is `write_error` followed by the system's text. When another writer has created the
// file meanwhile, the precheck decides again: the same content counts as written, other content
// is refused with the precheck's text.
Result<void> create_checked_target(std::string_view command, const std::filesystem::path& target,
                                   std::string_view content, std::string_view write_error);

} // namespace bramm
