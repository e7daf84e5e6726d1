#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include "commands.hpp"
#include "helpers.hpp"

namespace bramm {

namespace {

// The canonical absolute form of `path` (links followed); errno's description on failure.
Result<fs::path> canonical_path(const std::string& path) {
    // The system call would stop at a NUL and resolve a different, shorter path.
    if (path.find('\0') != std::string::npos)
        return fail("file name contained an unexpected NUL byte");
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                         &std::free);
    if (!resolved)
        return fail(describe_errno(errno));
    return fs::path(resolved.get());
}

// True when every component of `home` equals, in order, the leading components of `path`.
bool lies_in(const fs::path& path, const fs::path& home) {
    auto p = path.begin();
    for (const auto& part : home) {
        if (part.empty())
            continue; // a trailing separator
        if (p == path.end() || *p != part)
            return false;
        ++p;
    }
    return true;
}

} // namespace

Result<std::string> read_claude_md(const std::string& path) {
    if (has_parent_component(path))
        return fail("read_claude_md: directory traversal not allowed");
    if (!path.ends_with(".md"))
        return fail("read_claude_md: only .md files can be read");

    auto resolved = canonical_path(path);
    if (!resolved)
        return fail("read_claude_md: failed to resolve path '" + path + "': " + resolved.error());

    auto home = home_dir();
    if (!home)
        return fail("read_claude_md: cannot determine home directory");
    // The resolved path has its links followed, so the home folder is compared in the same form.
    if (auto real_home = canonical_path(home->string()))
        home = *real_home;

    const std::string resolved_text = path_text(*resolved);
    if (resolved_text.starts_with("C:\\Windows") || resolved_text.starts_with("C:/Windows"))
        return fail("read_claude_md: access denied \u2014 cannot read system files");

    if (!lies_in(*resolved, *home) && resolved_text.find("CLAUDE.md") == std::string::npos &&
        !path.ends_with("CLAUDE.md"))
        return fail("read_claude_md: access denied \u2014 only CLAUDE.md files can be read outside "
                    "home directory");

    auto text = read_text_file(*resolved);
    if (!text)
        return fail("read_claude_md: failed to read '" + path + "': " + text.error().message);
    return std::move(*text);
}

} // namespace bramm
