#pragma once

#include <string>
#include <vector>

namespace bramm {

// The folder where the running instance keeps its lock and its hand-over socket.
struct InstanceFolder {
    std::string path;                 // empty when no place could be trusted
    std::vector<std::string> refused; // "<folder>: <why>" for each place passed over, in order
};

// Chooses the one folder that every launch of this user computes alike:
// `<temp_dir>/<identifier>-<uid>`, created owner-only when missing, whatever XDG_RUNTIME_DIR
// says; `runtime_dir` (XDG_RUNTIME_DIR, may be empty) only when that folder cannot be trusted.
InstanceFolder choose_instance_folder(const std::string& identifier, const std::string& temp_dir,
                                      const std::string& runtime_dir);

// Empty when `path` is a real folder (not a link) of this user that no one else may write to;
// otherwise why it cannot be trusted.
std::string untrusted_reason(const std::string& path);

} // namespace bramm
