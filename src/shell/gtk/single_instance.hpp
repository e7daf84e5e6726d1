#pragma once

#include <functional>
#include <string>
#include <vector>

#include "commands/result.hpp"

namespace bramm {

// One running instance per application identifier and user: a lock file held for the life of
// the process, and a Unix-domain socket on which later launches hand over their arguments and
// working directory. Both live in a folder of this user's alone that every launch finds alike,
// whatever XDG_RUNTIME_DIR says (see choose_instance_folder).
class SingleInstance {
  public:
    using Handler = std::function<void(std::vector<std::string> args, std::string cwd)>;

    // Takes the lock. When another instance holds it, hands `args` and the working directory
    // over to it and ends this process with status 0. Otherwise returns and starts listening:
    // each hand-over calls `handler` on the GTK main thread. Without a folder that can be
    // trusted it says so on standard error and returns without looking for another instance.
    static Result<void> acquire(const std::string& identifier, const std::vector<std::string>& args,
                                Handler handler);
};

} // namespace bramm
