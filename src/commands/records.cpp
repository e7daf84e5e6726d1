/*
 * Turns the command result records into json::Ordered objects for the wire, with members inserted
 * in a fixed order for each type. Optional values that are none become JSON null, except vault and
 * mountLetter on ProjectEntry, which are left out. The json::Value overload copies a generic
 * document recursively, and the records that hold lists or nested records call the other
 * overloads.
 */
#include "records.hpp"

#include <cmath>

namespace bramm {

namespace {

json::Ordered nullable(const std::optional<std::string>& v) {
    // Shared by every optional string member that is sent as null when none.
    return v ? json::Ordered(*v) : json::Ordered(nullptr);
}

json::Ordered strings(const std::vector<std::string>& list) {
    json::Ordered out = json::Ordered::array();
    for (const auto& s : list) out.push_back(s);
    return out;
}

} // namespace

json::Ordered to_wire(const HookStatus& v) {
    json::Ordered o = json::Ordered::object();
    o["name"] = v.name;
    o["event"] = v.event;
    o["enabled"] = v.enabled;
    o["lastRun"] = nullable(v.lastRun);
    return o;
}

json::Ordered to_wire(const HookStatusResponse& v) {
    json::Ordered o = json::Ordered::object();
    o["hooks"] = to_wire(v.hooks);
    o["activeProject"] = nullable(v.activeProject);
    return o;
}

json::Ordered to_wire(const TurnCountInfo& v) {
    json::Ordered o = json::Ordered::object();
    o["count"] = v.count;
    o["activeSessions"] = v.activeSessions;
    o["lastDocumentedAt"] = v.lastDocumentedAt ? json::Ordered(*v.lastDocumentedAt) : json::Ordered(nullptr);
    return o;
}

json::Ordered to_wire(const TrendPoint& v) {
    json::Ordered o = json::Ordered::object();
    o["timestamp"] = v.timestamp;
    o["count"] = v.count;
    return o;
}

json::Ordered to_wire(const FeatureFlags& v) {
    json::Ordered o = json::Ordered::object();
    o["veracrypt"] = v.veracrypt;
    o["personal_presets"] = v.personal_presets;
    o["retentionConfigured"] = v.retentionConfigured;
    o["version"] = v.version;
    return o;
}

json::Ordered to_wire(const MemoryFragment& v) {
    json::Ordered o = json::Ordered::object();
    o["path"] = v.path;
    o["tags"] = strings(v.tags);
    o["priority"] = v.priority;
    o["sizeTokens"] = v.sizeTokens ? json::Ordered(*v.sizeTokens) : json::Ordered(nullptr);
    // Non-finite weights are sent as null like a missing one, since JSON numbers cannot hold NaN
    // or infinity.
    if (v.weight && std::isfinite(*v.weight))
        o["weight"] = json::widen_float(*v.weight);
    else
        o["weight"] = nullptr;
    o["lastModified"] = nullable(v.lastModified);
    return o;
}

json::Ordered to_wire(const ProjectEntry& v) {
    json::Ordered o = json::Ordered::object();
    o["id"] = v.id;
    o["name"] = v.name;
    o["directory"] = v.directory;
    o["claudeMd"] = v.claudeMd;
    o["description"] = v.description;
    o["progressFile"] = v.progressFile;
    o["requireDocumentation"] = v.requireDocumentation;
    // These two members are omitted when none rather than set to null; the registry reader treats
    // a missing member as none, so both forms read back the same.
    if (v.vault) o["vault"] = *v.vault;
    if (v.mountLetter) o["mountLetter"] = *v.mountLetter;
    o["tags"] = strings(v.tags);
    return o;
}

json::Ordered to_wire(const ProjectDefaults& v) {
    json::Ordered o = json::Ordered::object();
    o["newProjectBase"] = v.newProjectBase;
    o["templatePath"] = v.templatePath;
    return o;
}

json::Ordered to_wire(const ProjectRegistry& v) {
    json::Ordered o = json::Ordered::object();
    o["projects"] = to_wire(v.projects);
    o["defaults"] = to_wire(v.defaults);
    return o;
}

json::Ordered to_wire(const ClaudeSessionInfo& v) {
    json::Ordered o = json::Ordered::object();
    o["directoryHash"] = v.directoryHash;
    o["workingDir"] = v.workingDir;
    o["sessionCount"] = v.sessionCount;
    o["lastModified"] = v.lastModified;
    return o;
}

json::Ordered to_wire(const json::Value& v) {
    switch (v.type()) {
    case json::Value::value_t::array: {
        json::Ordered out = json::Ordered::array();
        for (const auto& item : v) out.push_back(to_wire(item));
        return out;
    }
    case json::Value::value_t::object: {
        // The generic object's keys are unique and sorted, so they are appended in that order
        // as they stand: a keyed insertion would search the members added so far each time.
        json::Ordered out = json::Ordered::object();
        // Members are appended straight into the underlying container, so this relies on the
        // source keys being unique; a repeated key would be copied twice.
        auto& members = out.get_ref<json::Ordered::object_t&>();
        members.reserve(v.size());
        for (auto it = v.begin(); it != v.end(); ++it)
            members.json::Ordered::object_t::Container::emplace_back(it.key(), to_wire(it.value()));
        return out;
    }
    case json::Value::value_t::boolean: return v.get<bool>();
    case json::Value::value_t::number_integer: return v.get<std::int64_t>();
    case json::Value::value_t::number_unsigned: return v.get<std::uint64_t>();
    case json::Value::value_t::number_float: return v.get<double>();
    case json::Value::value_t::string: return v.get<std::string>();
    // Null and every type not listed above come out as null.
    default: return nullptr;
    }
}

} // namespace bramm
