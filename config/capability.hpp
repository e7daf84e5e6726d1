#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "commands/result.hpp"

namespace bramm::config {

// One resolved entry of the grant: who may call a shell command.
struct GrantEntry {
    std::vector<std::string> windows; // literal window labels
    bool local_pages_only = true;
};

// The capability that every window of the application gets, as data.
struct Capability {
    std::string identifier;
    std::string description;
    std::vector<std::string> windows;     // the six labels
    bool local = true;                    // local pages only
    std::vector<std::string> permissions; // "core:default", "core:window:allow-hide", ...
    std::vector<std::string> fs_scope;    // allowed paths of the file-access scope
};

Capability default_capability();

// The grant resolved to one entry per shell command ("plugin:window|hide", ...).
const std::map<std::string, GrantEntry, std::less<>>& grant_table();

// Checks a shell command call (its name begins with "plugin:") against the grant, for the
// calling window's label and whether its page is one of ours. The error names the command.
Result<void> check_grant(std::string_view command, std::string_view window_label, bool local_page);

} // namespace bramm::config
