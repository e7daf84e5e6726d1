#include "project_registry.hpp"

#include "commands.hpp"
#include "helpers.hpp"

namespace bramm {

fs::path registry_path(const fs::path& data_dir) { return data_dir / "projects.json"; }

std::expected<json::Value, RegistryLoadError> read_registry_document(const fs::path& data_dir) {
    auto text = read_text_file(registry_path(data_dir));
    if (!text)
        return std::unexpected(RegistryLoadError{RegistryLoadError::Stage::Read, text.error().message});
    auto doc = json::parse(*text);
    if (!doc) return std::unexpected(RegistryLoadError{RegistryLoadError::Stage::Parse, doc.error()});
    return std::move(*doc);
}

namespace {

template <class Doc> auto* find_in(Doc& document, std::string_view id) {
    using Ptr = decltype(&document);
    if (!document.is_object()) return Ptr{nullptr};
    auto list = document.find("projects");
    if (list == document.end() || !list->is_array()) return Ptr{nullptr};
    for (auto& entry : *list) {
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

bool registry_lists_project(const fs::path& data_dir, std::string_view id) {
    auto doc = read_registry_document(data_dir);
    return doc && find_project_entry(*doc, id) != nullptr;
}

AppendOutcome add_project_entry(json::Value& document, const json::Value& entry) {
    if (!document.is_object()) return AppendOutcome::NoProjectsList;
    auto list = document.find("projects");
    if (list == document.end() || !list->is_array()) return AppendOutcome::NoProjectsList;
    const auto& id = entry.at("id").get_ref<const std::string&>();
    if (find_project_entry(document, id)) return AppendOutcome::Duplicate;
    list->push_back(entry);
    return AppendOutcome::Appended;
}

Result<void> write_registry_document(const fs::path& data_dir, const json::Value& document) {
    return write_file(registry_path(data_dir), json::write_pretty(document));
}

Result<ProjectRegistry> get_projects() {
    return fail("get_projects: not built yet");
}

} // namespace bramm
