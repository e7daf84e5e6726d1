/*
 * Finds the folder for the instance's lock and socket. It first tries a per-user folder under the
 * temp folder, creating it owner-only, and checks it. When that folder is refused it falls back to
 * the runtime folder. Every place it passes over is recorded with its reason.
 */
#include "instance_folder.hpp"

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

#include "commands/helpers.hpp"

namespace bramm {

std::string untrusted_reason(const std::string& path) {
    struct stat st {};
    // lstat does not follow links, so a link at `path` is refused even when it points at a
    // suitable folder.
    if (::lstat(path.c_str(), &st) != 0)
        return describe_errno(errno);
    if (S_ISLNK(st.st_mode))
        return "is a symbolic link";
    if (!S_ISDIR(st.st_mode))
        return "is not a folder";
    if (st.st_uid != ::getuid())
        return "belongs to another user";
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return "others may write to it";
    return {};
}

InstanceFolder choose_instance_folder(const std::string& identifier, const std::string& temp_dir,
                                      const std::string& runtime_dir) {
    InstanceFolder chosen;
    const std::string own = temp_dir + "/" + identifier + "-" + std::to_string(::getuid());
    // EEXIST is accepted because the 0700 mode only applies to a folder mkdir makes; an existing
    // one is judged by untrusted_reason instead. Example: "/tmp", "app" and uid 1000 give
    // "/tmp/app-1000".
    if (::mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) {
        chosen.refused.push_back(own + ": " + describe_errno(errno));
    } else if (std::string why = untrusted_reason(own); !why.empty()) {
        chosen.refused.push_back(own + ": " + why);
    } else {
        chosen.path = own;
        return chosen;
    }
    // With no runtime folder, the path stays empty and `refused` holds only the first folder's
    // reason.
    if (runtime_dir.empty())
        return chosen;
    if (std::string why = untrusted_reason(runtime_dir); !why.empty())
        chosen.refused.push_back(runtime_dir + ": " + why);
    else
        chosen.path = runtime_dir;
    return chosen;
}

} // namespace bramm
