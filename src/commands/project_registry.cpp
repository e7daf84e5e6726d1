/*
 * Gives two ways into projects.json. The untyped path works on a generic json::Value for lookups
 * and writers: read it, find an entry, append one, write it back. get_projects builds a typed
 * ProjectRegistry instead. It parses once with json::Document and first tries the strict typed
 * reading, which refuses repeated members and any invalid entry. Failing that, it uses a tolerant
 * reading that keeps whichever half reads and derives default paths from the home and data
 * directories. In the typed readers a missing member reaches the take_* helpers as a null pointer,
 * and each helper decides whether that is allowed.
 */
#include "project_registry.hpp"

#include <array>
#include <optional>
#include <vector>

#include "commands.hpp"
#include "helpers.hpp"

namespace bramm {

fs::path registry_path(const fs::path& data_dir) { return data_dir / "projects.json"; }

// The Stage in the error tells callers whether reading or parsing failed.
std::expected<json::Value, RegistryLoadError> read_registry_document(const fs::path& data_dir) {
    auto text = read_text_file(registry_path(data_dir));
    if (!text)
        return std::unexpected(RegistryLoadError{RegistryLoadError::Stage::Read, text.error().message});
    auto doc = json::parse(*text);
    if (!doc) return std::unexpected(RegistryLoadError{RegistryLoadError::Stage::Parse, doc.error()});
    return std::move(*doc);
}

namespace {

// A template over Doc serves both overloads: Ptr is a pointer to Doc, so the const overload gets a
// const pointer. It returns the first match.
template <class Doc> auto* find_in(Doc& document, std::string_view id) {
    using Ptr = decltype(&document);
    if (!document.is_object()) return Ptr{nullptr};
    auto list = document.find("projects");
    if (list == document.end() || !list->is_array()) return Ptr{nullptr};
    for (auto& entry : *list) {
        // Entries that are not objects are skipped, not treated as errors, so a malformed entry
        // never hides a later match.
        if (!entry.is_object()) continue;
        auto member = entry.find("id");
        if (member != entry.end() && member->is_string() &&
            member->template get_ref<const std::string&>() == id)
            return &entry;
    }
    return Ptr{nullptr};
}

} // namespace

json::Value* find_project_entry(json::Value& document, std::string_view id) {
    return find_in(document, id);
}

const json::Value* find_project_entry(const json::Value& document, std::string_view id) {
    return find_in(document, id);
}

namespace {

bool has_projects_list(const json::Value& document) {
    if (!document.is_object()) return false;
    auto list = document.find("projects");
    return list != document.end() && list->is_array();
}

} // namespace

EarlyRegistryCheck check_registry_early(const fs::path& data_dir, std::string_view id) {
    auto doc = read_registry_document(data_dir);
    if (!doc) return EarlyRegistryCheck::Clear;
    // The list test must come first, because find_project_entry also returns null when there is no
    // list, which would wrongly read as Clear.
    if (!has_projects_list(*doc)) return EarlyRegistryCheck::NoProjectsList;
    if (find_project_entry(*doc, id)) return EarlyRegistryCheck::Listed;
    return EarlyRegistryCheck::Clear;
}

AppendOutcome add_project_entry(json::Value& document, const json::Value& entry) {
    // This test makes `list` below a valid array iterator for push_back.
    if (!has_projects_list(document)) return AppendOutcome::NoProjectsList;
    auto list = document.find("projects");
    // at() and get_ref assume `entry` has a string "id", as new_project_entry builds it.
    const auto& id = entry.at("id").get_ref<const std::string&>();
    if (find_project_entry(document, id)) return AppendOutcome::Duplicate;
    // The new entry goes last, so the existing entries keep their order.
    list->push_back(entry);
    return AppendOutcome::Appended;
}

Result<void> write_registry_document(const fs::path& data_dir, const json::Value& document) {
    return replace_file_atomically(registry_path(data_dir), json::write_pretty(document));
}

namespace {

using json::Node;

// How repeated object members are treated: the typed reading refuses a repeated known member,
// the tolerant reading (what a generic document sees) takes its last occurrence.
enum class Repeats { Refuse, LastWins };

// Finds the members `names` of an object, in the order given. False when a known name repeats
// under Repeats::Refuse.
template <std::size_t N>
bool collect(const Node& object, const std::array<std::string_view, N>& names, Repeats repeats,
             std::array<const Node*, N>& found) {
    // Cleared first so that names not present stay null for the take_* helpers.
    found.fill(nullptr);
    // Example: members id, name, id. Under Refuse the second "id" finds found[0] already set and
    // the call returns false; under LastWins found[0] ends up pointing at the second one.
    for (const auto& member : object.members) {
        for (std::size_t i = 0; i < N; ++i) {
            if (member.name != names[i]) continue;
            if (found[i] && repeats == Repeats::Refuse) return false;
            found[i] = &member.value;
            // Each member fills at most one slot; members not in `names` are ignored.
            break;
        }
    }
    return true;
}

bool take_string(const Node* node, std::string& out) {
    if (!node || node->kind != Node::Kind::String) return false;
    out = node->text;
    return true;
}

// A string or null (none). A missing member is none as well; the caller passes null for it.
bool take_optional_string(const Node* node, std::optional<std::string>& out) {
    if (!node || node->kind == Node::Kind::Null) {
        out.reset();
        return true;
    }
    if (node->kind != Node::Kind::String) return false;
    out = node->text;
    return true;
}

// A missing requireDocumentation reads as false; a present non-bool refuses the entry.
bool take_bool(const Node* node, bool& out) {
    if (!node) {
        out = false;
        return true;
    }
    if (node->kind != Node::Kind::Bool) return false;
    out = node->boolean;
    return true;
}

// A missing tags member gives an empty list; any non-string item refuses the whole entry.
bool take_tags(const Node* node, std::vector<std::string>& out) {
    out.clear();
    if (!node) return true;
    if (node->kind != Node::Kind::Array) return false;
    out.reserve(node->items.size());
    for (const Node& item : node->items) {
        if (item.kind != Node::Kind::String) return false;
        out.push_back(item.text);
    }
    return true;
}

// The order sets the slot indices read_entry uses, and it is also the order of the positional
// form.
constexpr std::array<std::string_view, 10> entry_members = {
    "id",           "name",  "directory",   "claudeMd", "description",
    "progressFile", "requireDocumentation", "vault", "mountLetter", "tags"};

// One project entry, as an object or in positional form (the six strings, then up to four of
// requireDocumentation, vault, mountLetter, tags).
std::optional<ProjectEntry> read_entry(const Node& node, Repeats repeats) {
    std::array<const Node*, 10> slot{};
    if (node.kind == Node::Kind::Object) {
        if (!collect(node, entry_members, repeats, slot)) return std::nullopt;
    } else if (node.kind == Node::Kind::Array) {
        // A 7-item array fills slots 0 to 6 only, leaving vault and mountLetter none and tags
        // empty.
        if (node.items.size() < 6 || node.items.size() > 10) return std::nullopt;
        for (std::size_t i = 0; i < node.items.size(); ++i) slot[i] = &node.items[i];
    } else {
        return std::nullopt;
    }
    ProjectEntry e;
    // Reading stops at the first field that fails, and the whole entry is dropped.
    if (!take_string(slot[0], e.id) || !take_string(slot[1], e.name) ||
        !take_string(slot[2], e.directory) || !take_string(slot[3], e.claudeMd) ||
        !take_string(slot[4], e.description) || !take_string(slot[5], e.progressFile) ||
        !take_bool(slot[6], e.requireDocumentation) || !take_optional_string(slot[7], e.vault) ||
        !take_optional_string(slot[8], e.mountLetter) || !take_tags(slot[9], e.tags))
        return std::nullopt;
    return e;
}

std::optional<std::vector<ProjectEntry>> read_entries(const Node& node, Repeats repeats) {
    if (node.kind != Node::Kind::Array) return std::nullopt;
    std::vector<ProjectEntry> list;
    list.reserve(node.items.size());
    for (const Node& item : node.items) {
        auto entry = read_entry(item, repeats);
        // One bad entry discards the whole list.
        if (!entry) return std::nullopt;
        list.push_back(std::move(*entry));
    }
    return list;
}

std::optional<ProjectDefaults> read_defaults(const Node& node, Repeats repeats) {
    std::array<const Node*, 2> slot{};
    if (node.kind == Node::Kind::Object) {
        if (!collect(node, std::array<std::string_view, 2>{"newProjectBase", "templatePath"},
                     repeats, slot))
            return std::nullopt;
    } else if (node.kind == Node::Kind::Array) {
        if (node.items.size() != 2) return std::nullopt;
        slot = {&node.items[0], &node.items[1]};
    } else {
        return std::nullopt;
    }
    ProjectDefaults d;
    if (!take_string(slot[0], d.newProjectBase) || !take_string(slot[1], d.templatePath))
        return std::nullopt;
    return d;
}

// The typed reading: both top-level members (or the pair form), every entry valid.
std::optional<ProjectRegistry> read_typed(const Node& root) {
    std::array<const Node*, 2> slot{};
    if (root.kind == Node::Kind::Object) {
        if (!collect(root, std::array<std::string_view, 2>{"projects", "defaults"}, Repeats::Refuse,
                     slot))
            return std::nullopt;
    } else if (root.kind == Node::Kind::Array && root.items.size() == 2) {
        slot = {&root.items[0], &root.items[1]};
    } else {
        return std::nullopt;
    }
    // Both halves are required in the typed reading.
    if (!slot[0] || !slot[1]) return std::nullopt;
    auto projects = read_entries(*slot[0], Repeats::Refuse);
    if (!projects) return std::nullopt;
    auto defaults = read_defaults(*slot[1], Repeats::Refuse);
    if (!defaults) return std::nullopt;
    return ProjectRegistry{std::move(*projects), std::move(*defaults)};
}

// The tolerant reading of a document that is JSON but no registry: each half on its own, with
// the last occurrence of a repeated member, as a generic document has it.
ProjectRegistry read_tolerant(const Node& root, const fs::path& home, const fs::path& data_dir) {
    ProjectRegistry registry;
    std::array<const Node*, 2> slot{};
    // collect cannot return false under LastWins, so its result is not checked. For a non-object
    // root both slots stay null.
    if (root.kind == Node::Kind::Object)
        collect(root, std::array<std::string_view, 2>{"projects", "defaults"}, Repeats::LastWins, slot);
    if (slot[0]) {
        // An unreadable list leaves projects empty rather than partly filled.
        if (auto list = read_entries(*slot[0], Repeats::LastWins)) registry.projects = std::move(*list);
    }
    std::optional<ProjectDefaults> defaults;
    if (slot[1]) defaults = read_defaults(*slot[1], Repeats::LastWins);
    // Missing or invalid defaults fall back to paths derived from `home` and `data_dir`, so this
    // reading always gives a complete registry.
    if (defaults) {
        registry.defaults = std::move(*defaults);
    } else {
        registry.defaults.newProjectBase = path_text(home / "projects");
        registry.defaults.templatePath = path_text(data_dir / "templates/CLAUDE.md.template");
    }
    return registry;
}

} // namespace

Result<ProjectRegistry> get_projects() {
    auto home = home_dir();
    if (!home) return fail("get_projects: cannot determine home directory");
    auto data_dir = resolve_data_dir();
    if (!data_dir) return fail("get_projects: " + data_dir.error());

    auto text = read_text_file(registry_path(*data_dir));
    if (!text) return fail("get_projects: failed to read projects.json: " + text.error().message);

    // One strict parse serves both readings: it keeps repeated members, so the typed reading can
    // refuse them and the tolerant one can take the last occurrence.
    auto doc = json::Document::parse(*text);
    // When the generic parser also fails, its message is reported. When it succeeds, the text is
    // JSON that only the strict parser refuses, so the strict message is the one that explains.
    if (!doc) {
        auto generic = json::parse(*text);
        return fail("get_projects: failed to parse projects.json: " +
                    (generic ? doc.error() : generic.error()));
    }
    // The typed reading comes first; the tolerant one cannot fail, so past the parse get_projects
    // always succeeds.
    if (auto registry = read_typed(doc->root())) return std::move(*registry);
    return read_tolerant(doc->root(), *home, *data_dir);
}

} // namespace bramm
