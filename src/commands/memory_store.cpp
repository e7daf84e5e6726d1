/*
 * Reads a project's memory store under <project>/.vennok: get_memory_fragments turns manifest.json
 * into MemoryFragment records, and read_fragment returns the text of one fragment file. The
 * manifest reading is strict. read_manifest checks the root, hands each element of "fragments" to
 * read_fragment_entry, and the first Fault stops the whole read. The parsed Document then turns
 * that Fault into located text. read_fragment refuses ".." components before touching the disk. It
 * then canonicalises both the store and the candidate, so links are resolved before is_within
 * compares them.
 */
#include <sys/stat.h>

#include <system_error>

#include "commands.hpp"
#include "helpers.hpp"

namespace bramm {

namespace {

using json::Fault;
using json::Node;

// A key that may hold null: absent and null both read as none.
template <class T, class Read>
std::optional<Fault> read_nullable(const Node& node, std::optional<T>& out, Read read) {
    // Null is handled before `read` runs, so a reader that refuses null never sees it. A null
    // after an earlier value for the same key resets that value.
    if (node.kind == Node::Kind::Null) {
        out.reset();
        return std::nullopt;
    }
    auto value = read(node);
    // On a failed read the Fault is passed on unchanged and `out` keeps what it held.
    if (!value) return value.error();
    out = std::move(*value);
    return std::nullopt;
}

// Any non-string item stops the read with that item's Fault, so a partial list is never returned.
// An empty array gives an empty list.
std::expected<std::vector<std::string>, Fault> read_tags(const Node& node) {
    if (node.kind != Node::Kind::Array) return std::unexpected(json::invalid_type(node, "a sequence"));
    std::vector<std::string> tags;
    tags.reserve(node.items.size());
    for (const Node& item : node.items) {
        auto tag = json::read_string(item);
        if (!tag) return std::unexpected(tag.error());
        tags.push_back(std::move(*tag));
    }
    return tags;
}

// One fragment object of the manifest.
std::expected<MemoryFragment, Fault> read_fragment_entry(const Node& node) {
    if (node.kind != Node::Kind::Object)
        return std::unexpected(json::invalid_type(node, "struct MemoryFragment"));
    MemoryFragment f;
    // The three required keys need flags because a default MemoryFragment field cannot show
    // whether the key was present; the optional keys need none.
    bool has_path = false, has_tags = false, has_priority = false;
    // The final else branch treats any other name as lastModified, so the lambda depends on
    // for_each_member passing only the six listed names.
    auto fault = json::for_each_member(
        node, {"path", "tags", "priority", "sizeTokens", "weight", "lastModified"},
        [&](std::string_view name, const Node& value) -> std::optional<Fault> {
            if (name == "path") {
                auto text = json::read_string(value);
                if (!text) return text.error();
                f.path = std::move(*text);
                has_path = true;
            } else if (name == "tags") {
                auto tags = read_tags(value);
                if (!tags) return tags.error();
                f.tags = std::move(*tags);
                has_tags = true;
            } else if (name == "priority") {
                auto text = json::read_string(value);
                if (!text) return text.error();
                f.priority = std::move(*text);
                has_priority = true;
            } else if (name == "sizeTokens") {
                return read_nullable(value, f.sizeTokens, json::read_u32);
            } else if (name == "weight") {
                return read_nullable(value, f.weight, json::read_f32);
            } else {
                return read_nullable(value, f.lastModified, json::read_string);
            }
            return std::nullopt;
        });
    // A member's Fault wins over missing keys. Missing keys are reported one at a time in the
    // order path, tags, priority, each located at the object's end.
    if (fault) return std::unexpected(*fault);
    if (!has_path) return std::unexpected(json::missing_field("path", node.end));
    if (!has_tags) return std::unexpected(json::missing_field("tags", node.end));
    if (!has_priority) return std::unexpected(json::missing_field("priority", node.end));
    return f;
}

// The manifest: an object with "version" (text, not interpreted) and "fragments".
std::expected<std::vector<MemoryFragment>, Fault> read_manifest(const Node& root) {
    if (root.kind != Node::Kind::Object)
        return std::unexpected(json::invalid_type(root, "struct ManifestSchema"));
    std::vector<MemoryFragment> fragments;
    bool has_version = false, has_fragments = false;
    auto fault = json::for_each_member(
        root, {"version", "fragments"}, [&](std::string_view name, const Node& value) -> std::optional<Fault> {
            // "version" is read only to confirm it is a string; its value is dropped.
            if (name == "version") {
                auto text = json::read_string(value);
                if (!text) return text.error();
                has_version = true;
                return std::nullopt;
            }
            // One bad fragment entry fails the whole manifest; fragments read before it are
            // discarded with the vector.
            if (value.kind != Node::Kind::Array) return json::invalid_type(value, "a sequence");
            fragments.reserve(value.items.size());
            for (const Node& item : value.items) {
                auto fragment = read_fragment_entry(item);
                if (!fragment) return fragment.error();
                fragments.push_back(std::move(*fragment));
            }
            has_fragments = true;
            return std::nullopt;
        });
    if (fault) return std::unexpected(*fault);
    if (!has_version) return std::unexpected(json::missing_field("version", root.end));
    if (!has_fragments) return std::unexpected(json::missing_field("fragments", root.end));
    return fragments;
}

// True when `inner`'s components begin with all of `outer`'s (both canonical).
bool is_within(const fs::path& outer, const fs::path& inner) {
    // Components are compared, not characters. For outer /a/b: inner /a/b/c gives true; inner
    // /a/bc fails at "b" against "bc"; inner /a runs out and gives false; inner equal to outer
    // gives true.
    auto o = outer.begin();
    auto i = inner.begin();
    for (; o != outer.end(); ++o, ++i) {
        if (i == inner.end() || *o != *i) return false;
    }
    return true;
}

} // namespace

Result<std::vector<MemoryFragment>> get_memory_fragments(const std::string& project_dir) {
    // The ".." test runs on the raw text before any file access.
    if (has_parent_component(project_dir))
        return fail("get_memory_fragments: directory traversal not allowed");
    const fs::path manifest = fs::path(project_dir) / ".vennok/manifest.json";
    auto text = read_text_file(manifest);
    if (!text) return fail("get_memory_fragments: failed to read manifest: " + text.error().message);
    // The strict Document is kept alive past read_manifest because only it can turn that Fault
    // into a position with doc->locate.
    auto doc = json::Document::parse(*text);
    if (!doc) return fail("get_memory_fragments: failed to parse manifest: " + doc.error());
    auto fragments = read_manifest(doc->root());
    if (!fragments)
        return fail("get_memory_fragments: failed to parse manifest: " + doc->locate(fragments.error()));
    return std::move(*fragments);
}

Result<std::string> read_fragment(const std::string& project_dir, const std::string& fragment_path) {
    // Only fragment_path is screened here; containment is settled later on resolved paths.
    if (has_parent_component(fragment_path)) return fail("read_fragment: directory traversal not allowed");

    const fs::path store = fs::path(project_dir) / ".vennok";
    // The store must exist as a directory. A missing store gets the setup hint rather than a
    // canonical() error.
    struct stat st {};
    if (::stat(store.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return fail("read_fragment: .vennok/ directory not found in '" + project_dir +
                    "'. Run project setup or import first.");

    // An absolute fragment path replaces the store here; the containment test below refuses it
    // unless it still lies inside the store.
    const fs::path candidate = store / fs::path(fragment_path);

    std::error_code ec;
    // The store is canonicalised as well, so both sides of the containment test are in the same
    // resolved form, even when project_dir itself is reached through a link.
    const fs::path real_store = fs::canonical(store, ec);
    if (ec) return fail("read_fragment: failed to resolve .vennok directory: " + describe_error(ec));
    // canonical needs the path to exist, so a missing fragment fails here with the system's text.
    const fs::path real_candidate = fs::canonical(candidate, ec);
    if (ec)
        return fail("read_fragment: failed to resolve fragment path '" + fragment_path +
                    "': " + describe_error(ec));

    // Links are resolved by now, so a link inside the store that leads out is caught here.
    if (!is_within(real_store, real_candidate))
        return fail("read_fragment: access denied \u2014 fragment path escapes .vennok directory");

    // The resolved path that passed the test is the one read, not the candidate as given.
    auto text = read_text_file(real_candidate);
    if (!text)
        return fail("read_fragment: failed to read fragment '" + fragment_path + "': " + text.error().message);
    return std::move(*text);
}

} // namespace bramm
