#include <ctime>
#include <system_error>

#include "commands.hpp"
#include "helpers.hpp"
#include "new_project.hpp"
#include "project_registry.hpp"
#include "scaffold_precheck.hpp"
#include "session_scan.hpp"
#include "unicode_case.hpp"

namespace bramm {

namespace {

constexpr std::string_view command = "scaffold_project";

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Drive-letter paths into the system's own folders, whatever the drive (prefix tests on the
// text), and a drive-less path into the system folder.
bool is_windows_system_directory(const std::string& directory) {
    const std::string u = replace_char_with_slash(to_upper_unicode(directory), '\\');
    if (u.size() > 2 && u[1] == ':') {
        std::string_view rest = std::string_view(u).substr(2);
        return rest.starts_with("/WINDOWS") || rest.starts_with("/PROGRAM FILES (X86)") ||
               rest.starts_with("/PROGRAM FILES");
    }
    return u.starts_with("/WINDOWS");
}

// Where a typed directory lands: "~" and "~/..." in the user's home folder, a path that begins
// with "/" as it is. Any other path is refused, Windows forms among them (C:\x, C:/x,
// \\server\share, \x), which are relative here: the project would land in whatever folder the
// program was started from, and every later check or launch would look for it from another
// one. A path into this system's own folders is refused as well.
Result<std::string> placed_directory(const std::string& directory) {
    std::string placed = directory;
    if (directory == "~" || directory.starts_with("~/")) {
        auto home = home_dir();
        if (!home)
            return fail("cannot resolve '" + directory + "': cannot determine home directory");
        std::string root = home->string();
        while (root.size() > 1 && root.ends_with('/'))
            root.pop_back();
        placed = directory == "~" ? root : (root == "/" ? "" : root) + directory.substr(1);
    }
    if (!placed.starts_with('/'))
        return fail("directory '" + directory +
                    "' is relative; give a full path or one that begins with ~/");
    if (is_system_folder(placed))
        return fail("cannot scaffold projects in system directories");
    return placed;
}

// Today's UTC date; a clock before the epoch counts as the epoch.
std::string today() {
    const std::time_t now = std::time(nullptr);
    return format_epoch_date(now > 0 ? static_cast<std::uint64_t>(now) : 0);
}

std::string claude_md_text(const fs::path& data_dir, const std::string& name, const std::string& id,
                           const std::string& date) {
    auto tmpl = read_text_file(data_dir / "templates" / "CLAUDE.md.template");
    std::string text = tmpl ? std::move(*tmpl) : "# " + name + " - Project Context\n\nCreated: today\n";
    // One after the other, each over the result of the one before.
    replace_all(text, "{{PROJECT_NAME}}", name);
    replace_all(text, "{{PROJECT_ID}}", id);
    replace_all(text, "{{PROJECT_NAME_UPPER}}", to_upper_unicode(name));
    replace_all(text, "{{DATE_CREATED}}", date);
    return text;
}

std::string progress_text(const std::string& name, const std::string& id, const std::string& date) {
    return "# " + name + " \u2014 Development Progress\n"
           "\n"
           "**Project ID:** " + id + "\n"
           "**Created:** " + date + "\n"
           "\n"
           "## Session History\n"
           "\n"
           "### " + date + "\n"
           "\n"
           "- Project scaffolded via TavrickBRAMM.\n";
}

struct Target {
    fs::path path;
    std::string content;
    const char* write_error; // text after "scaffold_project: "
    PrecheckOutcome outcome = PrecheckOutcome::Write;
};

} // namespace

Result<std::string> scaffold_project(const std::string& name, const std::string& id,
                                     const std::string& directory, const std::string& description) {
    const std::string prefix = std::string(command) + ": ";
    auto data_dir = resolve_data_dir();
    if (!data_dir) return fail(prefix + data_dir.error());
    if (has_parent_component(directory)) return fail("Invalid directory: path traversal not allowed");
    if (is_windows_system_directory(directory)) return fail(prefix + "cannot scaffold projects in system directories");
    // The id becomes part of a file name.
    if (id.find_first_of("/\\:") != std::string::npos)
        return fail(prefix + "invalid project ID '" + id +
                    "': an ID must not contain \"/\", \"\\\" or \":\"");
    if (auto listed = precheck_registry(command, *data_dir, id); !listed) return fail(listed.error());
    auto placed = placed_directory(directory);
    if (!placed)
        return fail(prefix + placed.error());

    const fs::path dir(*placed);
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return fail(prefix + "failed to create directory: " + describe_error(ec));

    const std::string date = today();
    const std::string upper_id = to_upper_unicode(id);
    const fs::path store = dir / ".vennok";
    const fs::path fragments = store / "core";
    Target targets[] = {
        {dir / "CLAUDE.md", claude_md_text(*data_dir, name, id, date), "failed to write CLAUDE.md: "},
        {fragments / "product-overview.md",
         first_fragment_text(name, description, "Scaffolded as a new TavrickBRAMM project."),
         "failed to write product-overview.md: "},
        {store / "manifest.json", new_manifest_text(), "failed to write manifest.json: "},
        {dir / (upper_id + "-DEVELOPMENT-PROGRESS.md"), progress_text(name, id, date),
         "failed to write progress file: "},
    };
    // Every target is tested before anything is written.
    for (auto& t : targets) {
        auto outcome = precheck_scaffold_target(command, t.path, t.content);
        if (!outcome) return fail(outcome.error());
        t.outcome = *outcome;
    }

    auto write = [&](const Target& t) -> Result<void> {
        if (t.outcome == PrecheckOutcome::Skip) return {};
        return create_checked_target(command, t.path, t.content, prefix + t.write_error);
    };
    if (auto w = write(targets[0]); !w) return fail(w.error());
    fs::create_directories(fragments, ec);
    if (ec) return fail(prefix + "failed to create .vennok/core dir: " + describe_error(ec));
    for (std::size_t i = 1; i < std::size(targets); ++i)
        if (auto w = write(targets[i]); !w) return fail(w.error());

    auto entry =
        new_project_entry(replace_char_with_slash(*placed, '\\'), name, id, upper_id, description);
    if (auto r = register_new_project(command, *data_dir, entry); !r) return fail(r.error());
    return "Scaffolded project '" + name + "' at " + *placed;
}

} // namespace bramm
