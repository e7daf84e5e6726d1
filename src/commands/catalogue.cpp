/*
 * Builds the catalogue of commands and record types that the native side declares to the page.
 * Record definitions and command entries are fixed lists; build_catalogue walks each command's
 * argument types and then its result type, and copies into the catalogue only the records these
 * reach, directly or through their fields. Records therefore appear in first-reference order, each
 * once. The free-form JSON value type is recorded as a flag rather than as a record. Multi-line
 * descriptions are all built by lines(), so every description has the same joined form.
 */
#include "catalogue.hpp"

#include <initializer_list>

namespace bramm {

namespace {

// Joins description lines with line feeds, each non-empty line with one leading space.
std::string lines(std::initializer_list<const char*> list) {
    // Built up entry by entry; an empty list gives an empty string.
    std::string out;
    bool first = true;
    for (const char* line : list) {
        // The line feed goes before every entry but the first, so an empty entry still adds a line
        // feed. For example, lines({"a", "", "b"}) gives " a\n\n b", where the empty entry becomes
        // a blank line.
        if (!first) out += '\n';
        first = false;
        // Empty entries get no leading space, so the blank lines they make stay truly empty.
        if (*line) out += std::string(" ") + line;
    }
    return out;
}

// Every record type the catalogue may register. The order here does not decide catalogue order;
// references from commands do. Each field is {wire name, description, type term, optional}. Type
// terms name records of this same list, so a term must match a record name exactly or reference()
// registers nothing for it.
std::vector<RecordEntry> record_definitions() {
    // Built before the list because the field's description spans several lines and would not fit
    // inline in the entry.
    const std::string flags_retention = lines({
        "Whether the first-run retention calibration (the §7 SetupWizard) has been",
        "completed, so it isn't re-prompted on every launch. Wire key is camelCase",
        "`retentionConfigured` (the frontend commits to that key); the other fields",
        "here are snake_case on the wire, hence the explicit rename. `default` keeps",
        "older features.json files (without the key) reading as false.",
    });
    // Each record is {name, description (left empty), deprecated (false throughout), fields}. The
    // fields marked optional are those of FeatureFlags and the last four of ProjectEntry.
    return {
        {"HookStatus", "", false,
         {{"name", "", "string", false},
          {"event", "", "string", false},
          {"enabled", "", "boolean", false},
          {"lastRun", "", "nullable string", false}}},
        {"HookStatusResponse", "", false,
         {{"hooks", "", "list of HookStatus", false},
          {"activeProject", "", "nullable string", false}}},
        {"TurnCountInfo", "", false,
         {{"count", lines({"Highest turn count across all active session counter files."}),
           "unsigned 32-bit integer", false},
          {"activeSessions", lines({"Number of session counter files with count > 0."}),
           "unsigned 32-bit integer", false},
          {"lastDocumentedAt",
           lines({"Epoch milliseconds of the last documentation reset (from last-doc-timestamp file)."}),
           "nullable 64-bit float", false}}},
        {"TrendPoint", "", false,
         {{"timestamp", "", "string", false}, {"count", "", "unsigned 32-bit integer", false}}},
        {"FeatureFlags", "", false,
         {{"veracrypt", lines({"VeraCrypt vault integration UI + commands. Personal: true, Public: false."}),
           "boolean", true},
          {"personal_presets",
           lines({"Whether the personal-version preset entries are seeded by the installer."}), "boolean",
           true},
          {"retentionConfigured", flags_retention, "boolean", true},
          {"version", lines({"Schema version for forward-compatibility."}), "unsigned 32-bit integer",
           true}}},
        {"MemoryFragment", "", false,
         {{"path", "", "string", false},
          {"tags", "", "list of string", false},
          {"priority", "", "string", false},
          {"sizeTokens", "", "nullable unsigned 32-bit integer", false},
          {"weight", "", "nullable 32-bit float", false},
          {"lastModified", "", "nullable string", false}}},
        {"ProjectEntry", "", false,
         {{"id", "", "string", false},
          {"name", "", "string", false},
          {"directory", "", "string", false},
          {"claudeMd", "", "string", false},
          {"description", "", "string", false},
          {"progressFile", "", "string", false},
          {"requireDocumentation", "", "boolean", true},
          {"vault", "", "nullable string", true},
          {"mountLetter", "", "nullable string", true},
          {"tags", "", "list of string", true}}},
        {"ProjectDefaults", "", false,
         {{"newProjectBase", "", "string", false}, {"templatePath", "", "string", false}}},
        {"ProjectRegistry", "", false,
         {{"projects", "", "list of ProjectEntry", false}, {"defaults", "", "ProjectDefaults", false}}},
        {"ClaudeSessionInfo", "", false,
         {{"directoryHash", "", "string", false},
          {"workingDir", "", "string", false},
          {"sessionCount", "", "unsigned 64-bit integer", false},
          {"lastModified", "", "string", false}}},
    };
}

// Registers the record a type term names (and the records its fields name), once.
void reference(const std::string& type, Catalogue& catalogue, const std::vector<RecordEntry>& known) {
    // Copied so the prefixes can be stripped without changing the field's own term.
    std::string name = type;
    // All leading "list of " prefixes are removed first, then all leading "nullable " ones. For
    // example, "list of HookStatus" becomes "HookStatus", and "nullable unsigned 32-bit integer"
    // becomes "unsigned 32-bit integer", which names no record and so registers nothing.
    for (const char* prefix : {"list of ", "nullable "}) {
        while (name.starts_with(prefix)) name = name.substr(std::char_traits<char>::length(prefix));
    }
    // Reached both for a bare "JSON value" (the value argument of update_project_setting) and for
    // "list of JSON value" (the result of get_activity_log) once its prefix is stripped.
    if (name == "JSON value") {
        catalogue.has_json_value_type = true;
        return;
    }
    // An already registered record ends the walk. This keeps each record once, and it also stops
    // the recursion if a record names itself or a record already registered.
    for (const auto& r : catalogue.records)
        if (r.name == name) return;
    // Names with no match among the known records, such as "string", "boolean" or "nothing", fall
    // through this loop and change nothing.
    for (const auto& r : known) {
        if (r.name != name) continue;
        // The record is pushed before its fields are walked, so a record comes ahead of the
        // records its fields reach. For example, get_hook_status registers HookStatusResponse and
        // then HookStatus.
        catalogue.records.push_back(r);
        for (const auto& f : r.fields) reference(f.type, catalogue, known);
        return;
    }
}

} // namespace

// Builds everything afresh on each call from the fixed lists, so two calls give equal catalogues.
Catalogue build_catalogue() {
    // Only the records reached from the commands below are copied out of this list.
    const auto known = record_definitions();
    // Each entry is {name, arguments, result type term, error type, description, deprecated,
    // asynchronous}. The error type is "string" and deprecated is false in every entry.
    // Asynchronous is set per command; for example, it is true for get_memory_fragments and false
    // for get_hook_status.
    const std::vector<CommandEntry> commands = {
        {"get_hook_status", {}, "HookStatusResponse", "string", "", false, false},
        {"read_claude_md", {{"path", "string"}}, "string", "string", "", false, false},
        {"get_memory_fragments", {{"project_dir", "string"}}, "list of MemoryFragment", "string", "", false, true},
        {"get_turn_count", {}, "TurnCountInfo", "string", "", false, true},
        {"read_fragment", {{"project_dir", "string"}, {"fragment_path", "string"}}, "string", "string", "", false, true},
        {"reset_turn_count", {}, "string", "string",
         lines({"Resets ALL turn-count files to \"0\" and writes a last-doc-timestamp marker.",
                "This is a manual override from the UI — the user is confirming documentation is done."}),
         false, true},
        {"force_hook_check", {}, "HookStatusResponse", "string",
         lines({"Re-reads settings.local.json and returns fresh hook status.",
                "Uses the same logic as get_hook_status but is a separate command",
                "so the frontend can explicitly trigger a refresh."}),
         false, false},
        {"trigger_documentation", {}, "string", "string",
         lines({"Creates a documentation marker file that the turn-count.sh hook script",
                "can detect to know that documentation was just performed, allowing it",
                "to reset its internal counter."}),
         false, true},
        {"toggle_widget", {{"label", "string"}}, "string", "string", "", false, true},
        {"get_projects", {}, "ProjectRegistry", "string", "", false, true},
        {"select_project", {{"id", "string"}}, "string", "string", "", false, true},
        {"get_activity_log", {}, "list of JSON value", "string",
         lines({"Reads the last 20 lines from ~/.claude/session-env/activity.log.",
                "Each line is a JSON object: {\"time\":\"HH:MM\",\"message\":\"...\",\"type\":\"hook\"|\"doc\"|\"system\"}",
                "Returns them as a JSON array of untyped JSON values."}),
         false, false},
        {"get_session_trend", {}, "list of TrendPoint", "string",
         lines({"Reads historical turn count data from ~/.claude/session-env/trend.json.",
                "Returns the array of {timestamp, count} objects for charting."}),
         false, true},
        {"launch_claude_session", {{"mode", "string"}, {"project_id", "nullable string"}}, "string", "string",
         lines({"Launches a Claude Code session in a new terminal window.",
                "If `project_id` is provided, reads projects.json to find the project",
                "and sets CLAUDE_PROJECT, CLAUDE_PROJECT_DIR, and CLAUDE_PROJECT_CLAUDE_MD",
                "environment variables in the spawned terminal."}),
         false, true},
        {"update_project_setting", {{"id", "string"}, {"key", "string"}, {"value", "JSON value"}}, "string",
         "string", "", false, true},
        {"scaffold_project",
         {{"name", "string"}, {"id", "string"}, {"directory", "string"}, {"description", "string"}}, "string",
         "string",
         lines({"Scaffolds a new project: creates directory, writes CLAUDE.md from template,",
                "and registers the project in projects.json. Refuses to overwrite any",
                "existing divergent file at its targets (see precheck_scaffold_target)."}),
         false, true},
        {"scan_claude_sessions", {}, "list of ClaudeSessionInfo", "string",
         lines({"Scans ~/.claude/projects/ for existing Claude Code sessions."}), false, true},
        {"import_session",
         {{"directory", "string"}, {"name", "string"}, {"id", "string"}, {"description", "string"}}, "string",
         "string",
         lines({"Imports an existing Claude Code session directory as a TavrickBRAMM project.",
                "Creates .vennok/ directory with manifest.json and a starter fragment,",
                "then registers the project in projects.json."}),
         false, true},
        {"get_features", {}, "FeatureFlags", "string",
         lines({"Read the runtime feature flags from ~/.claude/tavrickbramm-features.json.",
                "Returns the default FeatureFlags if the file doesn't exist.",
                "Compile-time features are the upper bound — the runtime config cannot enable",
                "a feature that wasn't compiled in. This prevents the public binary from",
                "accidentally exposing veracrypt UI when a stale features.json says veracrypt:true."}),
         false, false},
        {"get_retention_setting", {}, "unsigned 32-bit integer", "string",
         lines({"Reads `cleanupPeriodDays` (Claude Code transcript retention) from",
                "`~/.claude/settings.json`. Tolerant by design: a missing file, absent key, or",
                "unparseable JSON all degrade to the documented default (36500) rather than an",
                "error — the UI should always have a value to show. Err is reserved for an",
                "unexpected real read failure on a file that does exist."}),
         false, false},
        {"set_retention_setting", {{"days", "unsigned 32-bit integer"}}, "string", "string",
         lines({"Sets `cleanupPeriodDays` in `~/.claude/settings.json`, preserving all other",
                "keys. Rejects `days < 1` (Claude Code's minimum is 1; 0/negative is invalid —",
                "see the Jun-02 docs finding). Backs up the existing file to `settings.json.bak`",
                "and writes pretty JSON atomically (temp file + rename) so a crash mid-write",
                "can't corrupt the live settings. All writes/renames go through",
                "`retry_with_backoff` (AV scanners can transiently lock the targets)."}),
         false, false},
        {"export_project", {{"project_id", "string"}, {"out_dir", "string"}, {"with_sessions", "boolean"}},
         "string", "string",
         lines({"Export one TavrickBRAMM project to a portable bundle by shelling out to the",
                "frozen `bramm-export.sh` engine. Resolves/validates the project from",
                "`~/.claude/projects.json` under `projects_json_mutex` (early, clean failure",
                "for a bad id; the engine re-resolves authoritatively), then runs",
                "`bash bramm-export.sh --project <id> --out <dir> [--with-sessions]` and",
                "returns the produced archive path.", "",
                "The engine prints the archive path as its LAST stdout line (by design — see",
                "bramm-export.sh `main`), so we return that line on success."}),
         false, true},
        {"import_project",
         {{"archive_path", "string"},
          {"dest_directory", "string"},
          {"new_home", "nullable string"},
          {"new_bramm_home", "nullable string"},
          {"new_project_root", "nullable string"}},
         "string", "string",
         lines({"Import a TavrickBRAMM project bundle into a destination directory by shelling",
                "out to the frozen `bramm-import.sh` engine. The engine owns ALL of the risky",
                "logic — staging, integrity verification, the BLOCKING retention gate, token",
                "re-expansion, namespace re-encoding, transcript cwd rewrite, atomic project",
                "registration, and the zero-prune confirmation — so this wrapper only resolves",
                "the script, builds a safe argv, runs it, and surfaces the result. It does NOT",
                "touch `projects.json` itself (the engine registers atomically under its own",
                "logic; re-reading/mutating it here would duplicate + risk a double-lock).", "",
                "Signature note (lead decision 2026-06-20): the plan §6.11 `with_sessions`",
                "param is DROPPED — the frozen engine has no `--with-sessions` flag (session",
                "inclusion is determined by the bundle's contents), so a param here would be",
                "dead and forwarding the flag would make the engine fatal on an unknown arg.", "",
                "Optional `new_home` / `new_bramm_home` / `new_project_root` map to the",
                "engine's `--home` / `--bramm-home` / `--project-root` token-expansion",
                "overrides, passed ONLY when present and non-empty (the engine defaults them",
                "otherwise — passing an empty string would override the default with \"\").",
                "`--yes` is always passed: a spawned process has no TTY, so the engine's",
                "interactive token-map confirmation must be skipped explicitly. This is NOT a",
                "safety bypass — the integrity + retention gates always run regardless.", "",
                "Returns the engine's full stdout (the multi-line \"Import complete.\" summary,",
                "incl. resolved namespace + resume hint) on success; a clear Err with the exit",
                "code + stderr on failure."}),
         false, true},
        {"set_retention_configured", {{"value", "boolean"}}, "nothing", "string",
         lines({"Sets the `retentionConfigured` flag in `~/.claude/tavrickbramm-features.json`,",
                "recording that first-run retention calibration is done so the §7 SetupWizard",
                "isn't re-prompted. Preserves every other key.", "",
                "CRITICAL: this does a raw `json::Value` (untyped JSON value) read-modify-write — it does NOT",
                "round-trip through the `FeatureFlags` struct. The struct has no catch-all, so",
                "deserialize→reserialize would silently DROP any unknown/forward-compat key in",
                "the file. Mirrors `set_retention_setting`: load the file as a Value (empty",
                "object if missing), insert only `retentionConfigured`, back up to `.bak`, then",
                "write pretty JSON atomically (temp + rename) so a crash mid-write can't",
                "corrupt the live flags."}),
         false, false},
    };

    // The events list is never filled, so the catalogue declares no events.
    Catalogue catalogue;
    for (const auto& command : commands) {
        // Arguments are walked before the result, so records named by arguments come earlier.
        // update_project_setting sets has_json_value_type through its argument, not through its
        // result.
        for (const auto& arg : command.arguments) reference(arg.type, catalogue, known);
        reference(command.result, catalogue, known);
        // Commands keep the order of the list above. Each is copied whether or not its types
        // matched any record.
        catalogue.commands.push_back(command);
    }
    return catalogue;
}

} // namespace bramm
