/*
 * Reports the hooks declared in the data directory's local settings file, together with the active
 * project. get_hook_status reads settings.local.json, walks each event array under "hooks" and
 * emits one status per entry. For each entry it turns the event's stamp file under session-env
 * into a date string. The active project comes from the environment first, then from a session-env
 * file. force_hook_check returns the same report.
 */
#include <cstdlib>

#include "commands.hpp"
#include "helpers.hpp"

namespace bramm {

namespace {

// A last-run stamp: optional "+" then decimal digits fitting 64 bits, after trimming.
std::optional<std::uint64_t> parse_stamp(std::string_view text) {
    // Trimming comes before the sign check, so " +42\n" parses as 42. A lone "+" or blank text
    // leaves nothing and yields nullopt.
    text = trim_unicode(text);
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        // Rejects any digit that would push value past UINT64_MAX. With value 1844674407370955161,
        // digit 5 passes and gives exactly UINT64_MAX, while digit 6 fails.
        if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

std::optional<std::string> last_run(const fs::path& data_dir, const std::string& event) {
    // A missing file or an unparsable stamp only leaves lastRun empty; it never fails the whole
    // report.
    auto text = read_text_file(data_dir / "session-env" / "hook-last-run" / event);
    if (!text) return std::nullopt;
    auto stamp = parse_stamp(*text);
    if (!stamp) return std::nullopt;
    return format_epoch_datetime(*stamp);
}

std::optional<std::string> active_project() {
    // The environment value is used only if it is valid UTF-8; otherwise the stored file decides.
    if (const char* value = std::getenv("CLAUDE_PROJECT")) {
        if (is_valid_utf8(value)) return std::string(value);
    }
    auto data_dir = resolve_data_dir();
    if (!data_dir) return std::nullopt;
    auto text = read_text_file(*data_dir / "session-env" / "active-project");
    if (!text) return std::nullopt;
    std::string_view id = trim_unicode(*text);
    // A blank file and the "__decline__" marker both mean there is no active project.
    if (id.empty() || id == "__decline__") return std::nullopt;
    return std::string(id);
}

} // namespace

Result<HookStatusResponse> get_hook_status() {
    auto data_dir = resolve_data_dir();
    if (!data_dir) return fail("get_hook_status: " + data_dir.error());

    // A missing settings file counts as an empty object, so a fresh directory reports no hooks.
    // Any other read error aborts.
    std::string text = "{}";
    auto read = read_text_file(*data_dir / "settings.local.json");
    if (read) {
        text = std::move(*read);
    } else if (read.error().kind != ReadError::Kind::NotFound) {
        return fail("get_hook_status: failed to read settings: " + read.error().message);
    }
    auto settings = json::parse(text);
    if (!settings) return fail("get_hook_status: failed to parse settings: " + settings.error());

    HookStatusResponse response;
    // Settings that are not an object, a missing or non-object "hooks", and non-array event values
    // are skipped without error.
    if (settings->is_object()) {
        auto hooks = settings->find("hooks");
        if (hooks != settings->end() && hooks->is_object()) {
            // Object keys are kept in byte order, so events are visited sorted.
            for (auto event = hooks->begin(); event != hooks->end(); ++event) {
                if (!event->is_array()) continue;
                for (const auto& entry : *event) {
                    HookStatus hook;
                    // Entries without a string "matcher", including entries that are not objects,
                    // are still listed under "unknown".
                    hook.name = "unknown";
                    if (entry.is_object()) {
                        auto matcher = entry.find("matcher");
                        if (matcher != entry.end() && matcher->is_string())
                            hook.name = matcher->get<std::string>();
                    }
                    hook.event = event.key();
                    hook.enabled = true;
                    // The stamp file is read once per entry, so every entry of one event gets the
                    // same value.
                    hook.lastRun = last_run(*data_dir, event.key());
                    response.hooks.push_back(std::move(hook));
                }
            }
        }
    }
    response.activeProject = active_project();
    return response;
}

Result<HookStatusResponse> force_hook_check() { return get_hook_status(); }

} // namespace bramm
