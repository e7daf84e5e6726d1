/*
 * Reads and writes two JSON files in the data directory: the feature-flags file and settings.json.
 * The getters treat a missing file as defaults. get_features parses strictly through read_flags
 * and always turns veracrypt off, while get_retention_setting falls back to the default on
 * unusable content. The two setters each change one key by read-modify-write: they take their
 * process's FIFO queue and the file lock through lock_data_file, load the current object with
 * read_for_edit, set the key, and pass the old text and new value to safe_replace while still
 * holding the lock.
 */
#include <sys/stat.h>

#include "commands.hpp"
#include "helpers.hpp"
#include "registry_lock.hpp"

namespace bramm {

namespace {

using json::Fault;
using json::Node;

constexpr const char* features_file = "tavrickbramm-features.json";
// Returned whenever settings.json is missing or gives no usable cleanupPeriodDays.
constexpr std::uint32_t default_retention_days = 36500;

// Any path stat succeeds on counts, a directory included. A stat failure for any reason, not only
// absence, is treated as no file.
bool has_metadata(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The flags record, read strictly: an object of optional members or an array of at most four
// values in field order.
std::expected<FeatureFlags, Fault> read_flags(const Node& root) {
    FeatureFlags flags;
    // "version" is read as a u32 and every other name as a bool. Any name other than the first two
    // fields and version sets retentionConfigured.
    auto take = [&](std::string_view name, const Node& value) -> std::optional<Fault> {
        if (name == "version") {
            auto v = json::read_u32(value);
            if (!v)
                return v.error();
            flags.version = *v;
            return std::nullopt;
        }
        auto b = json::read_bool(value);
        if (!b)
            return b.error();
        if (name == "veracrypt")
            flags.veracrypt = *b;
        else if (name == "personal_presets")
            flags.personal_presets = *b;
        else
            flags.retentionConfigured = *b;
        return std::nullopt;
    };
    static constexpr std::string_view fields[] = {"veracrypt", "personal_presets",
                                                  "retentionConfigured", "version"};
    if (root.kind == Node::Kind::Object) {
        if (auto fault =
                json::for_each_member(root, {fields[0], fields[1], fields[2], fields[3]}, take))
            return std::unexpected(*fault);
        return flags;
    }
    if (root.kind == Node::Kind::Array) {
        // Array items map to fields by position. [true, false] sets veracrypt and personal_presets
        // and leaves the rest at their defaults; five items fail as too long.
        if (root.items.size() > std::size(fields))
            return std::unexpected(json::invalid_length(
                root.items.size(), "struct FeatureFlags with at most 4 elements", root.end));
        for (std::size_t i = 0; i < root.items.size(); ++i) {
            if (auto fault = take(fields[i], root.items[i]))
                return std::unexpected(*fault);
        }
        return flags;
    }
    // Any other root kind, such as a string, number or null, is a type fault.
    return std::unexpected(json::invalid_type(root, "struct FeatureFlags"));
}

// A JSON object file to change in place of one key: its value and the text it held, or an
// empty object and no text when it does not exist.
struct Editable {
    json::Value value = json::Value::object();
    // Empty when the file did not exist; safe_replace receives this to know there is no prior
    // content.
    std::optional<std::string> old_text;
};

// Reads `path` for a read-modify-write; `command` and `what` build the error texts.
Result<Editable> read_for_edit(const fs::path& path, const std::string& command,
                               const std::string& what, const std::string& file_name) {
    Editable out;
    // A missing file gives an empty object, so the setter creates a file that holds only its own
    // key.
    if (!has_metadata(path))
        return out;
    auto text = read_text_file(path);
    if (!text)
        return fail(command + ": failed to read " + what + ": " + text.error().message);
    auto value = json::parse(*text);
    if (!value)
        return fail(command + ": failed to parse " + what + ": " + value.error());
    // A root that parses but is not an object, such as an array, is refused rather than
    // overwritten.
    if (!value->is_object())
        return fail(command + ": " + file_name + " root is not a JSON object (" + path_text(path) +
                    ")");
    out.value = std::move(*value);
    out.old_text = std::move(*text);
    return out;
}

// This process's queues of writers of the two files, in front of their lock files: the two
// commands run as tasks (they may wait for another process), so several may be on their way.
FifoLock& settings_queue() {
    // Created on first use and never destroyed.
    static FifoLock* const queue = new FifoLock();
    return *queue;
}

FifoLock& features_queue() {
    static FifoLock* const queue = new FifoLock();
    return *queue;
}

} // namespace

Result<FeatureFlags> get_features() {
    auto data_dir = resolve_data_dir();
    // An unresolved data directory yields default flags rather than an error, unlike
    // get_retention_setting.
    if (!data_dir)
        return FeatureFlags{};
    const fs::path path = *data_dir / features_file;
    if (!has_metadata(path))
        return FeatureFlags{};

    auto text = read_text_file(path);
    if (!text)
        return fail("get_features: failed to read features file: " + text.error().message);
    auto doc = json::Document::parse(*text);
    if (!doc)
        return fail("get_features: failed to parse features file: " + doc.error());
    auto flags = read_flags(doc->root());
    if (!flags)
        return fail("get_features: failed to parse features file: " + doc->locate(flags.error()));

    // The file can only narrow what this build offers, and it has no vault features.
    flags->veracrypt = false;
    return *flags;
}

Result<std::uint32_t> get_retention_setting() {
    auto data_dir = resolve_data_dir();
    if (!data_dir)
        return fail("get_retention_setting: " + data_dir.error());
    const fs::path path = *data_dir / "settings.json";
    if (!has_metadata(path))
        return default_retention_days;

    auto text = read_text_file(path);
    if (!text)
        return fail("get_retention_setting: failed to read settings.json: " + text.error().message);
    auto settings = json::parse(*text);
    // Only a read failure is an error. Unparsable text or a non-object root quietly gives the
    // default.
    if (!settings || !settings->is_object())
        return default_retention_days;
    auto days = settings->find("cleanupPeriodDays");
    if (days == settings->end())
        return default_retention_days;
    if (days->is_number_unsigned())
        return static_cast<std::uint32_t>(days->get<std::uint64_t>() & 0xFFFFFFFFull);
    // "-0" is read as a signed zero integer.
    if (days->is_number_integer() && days->get<std::int64_t>() == 0)
        return 0u;
    // Floats, strings, null and other negative integers all give the default.
    return default_retention_days;
}

Result<std::string> set_retention_setting(std::uint32_t days) {
    // Zero is refused before any file is touched, since the dispatcher's u32 reader lets it
    // through.
    if (days == 0)
        return fail("retention must be >= 1 day");
    auto data_dir = resolve_data_dir();
    if (!data_dir)
        return fail("set_retention_setting: " + data_dir.error());
    const fs::path path = *data_dir / "settings.json";

    // hold keeps this process's queue turn and the file lock until the function returns, covering
    // the read, the change and the replace.
    auto hold = lock_data_file(settings_queue(), path);
    if (!hold)
        return fail("set_retention_setting: " + hold.error());
    auto settings = read_for_edit(path, "set_retention_setting", "settings.json", "settings.json");
    if (!settings)
        return fail(settings.error());
    // Only this key is written; every other member of the existing object is kept as read.
    settings->value["cleanupPeriodDays"] = days;

    auto replaced = safe_replace(path, settings->old_text, settings->value,
                                 ReplaceTexts{
                                     "set_retention_setting: failed to back up settings.json: ",
                                     "set_retention_setting: failed to serialize settings: ",
                                     "set_retention_setting: failed to write temp settings: ",
                                     "set_retention_setting: failed to commit settings.json: ",
                                 });
    if (!replaced)
        return fail(replaced.error());
    return "Retention set to " + std::to_string(days) + " day(s)";
}

Result<void> set_retention_configured(bool value) {
    auto data_dir = resolve_data_dir();
    if (!data_dir)
        return fail("set_retention_configured: " + data_dir.error());
    const fs::path path = *data_dir / features_file;

    auto hold = lock_data_file(features_queue(), path);
    if (!hold)
        return fail("set_retention_configured: " + hold.error());
    auto features = read_for_edit(path, "set_retention_configured", "features file", features_file);
    if (!features)
        return fail(features.error());
    // As with settings, the other flags in the file are kept; a new file gets only
    // retentionConfigured.
    features->value["retentionConfigured"] = value;

    return safe_replace(path, features->old_text, features->value,
                        ReplaceTexts{
                            "set_retention_configured: failed to back up features file: ",
                            "set_retention_configured: failed to serialize features: ",
                            "set_retention_configured: failed to write temp features: ",
                            "set_retention_configured: failed to commit features file: ",
                        });
}

} // namespace bramm
