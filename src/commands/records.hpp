#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json.hpp"

namespace bramm {

// One configured Claude Code hook with the last run of its event.
struct HookStatus {
    std::string name;
    std::string event;
    bool enabled = true;
    std::optional<std::string> lastRun;
};

// Result of get_hook_status / force_hook_check.
struct HookStatusResponse {
    std::vector<HookStatus> hooks;
    std::optional<std::string> activeProject;
};

// Result of get_turn_count.
struct TurnCountInfo {
    std::uint32_t count = 0;
    std::uint32_t activeSessions = 0;
    std::optional<double> lastDocumentedAt;
};

// One sample of session-env/trend.json.
struct TrendPoint {
    std::string timestamp;
    std::uint32_t count = 0;
};

// Runtime feature flags of tavrickbramm-features.json (every field optional on reading).
struct FeatureFlags {
    bool veracrypt = false;
    bool personal_presets = false;
    bool retentionConfigured = false;
    std::uint32_t version = 1;
};

// One entry of a memory store's manifest.
struct MemoryFragment {
    std::string path;
    std::vector<std::string> tags;
    std::string priority;
    std::optional<std::uint32_t> sizeTokens;
    std::optional<float> weight; // written as null when absent or not finite
    std::optional<std::string> lastModified;
};

// One registered project.
struct ProjectEntry {
    std::string id;
    std::string name;
    std::string directory;
    std::string claudeMd;
    std::string description;
    std::string progressFile;
    bool requireDocumentation = false;
    std::optional<std::string> vault;       // left out of the wire form when absent
    std::optional<std::string> mountLetter; // left out of the wire form when absent
    std::vector<std::string> tags;
};

// Defaults for new projects.
struct ProjectDefaults {
    std::string newProjectBase;
    std::string templatePath;
};

// The content of projects.json.
struct ProjectRegistry {
    std::vector<ProjectEntry> projects;
    ProjectDefaults defaults;
};

// One folder of Claude Code transcripts below projects/.
struct ClaudeSessionInfo {
    std::string directoryHash;
    std::string workingDir;
    std::uint64_t sessionCount = 0;
    std::string lastModified;
};

// Wire forms: fields in declaration order, as the bridge sends them.
json::Ordered to_wire(const HookStatus& v);
json::Ordered to_wire(const HookStatusResponse& v);
json::Ordered to_wire(const TurnCountInfo& v);
json::Ordered to_wire(const TrendPoint& v);
json::Ordered to_wire(const FeatureFlags& v);
json::Ordered to_wire(const MemoryFragment& v);
json::Ordered to_wire(const ProjectEntry& v);
json::Ordered to_wire(const ProjectDefaults& v);
json::Ordered to_wire(const ProjectRegistry& v);
json::Ordered to_wire(const ClaudeSessionInfo& v);
inline json::Ordered to_wire(const std::string& v) { return v; }
inline json::Ordered to_wire(std::uint32_t v) { return v; }
json::Ordered to_wire(const json::Value& v);

template <class T> json::Ordered to_wire(const std::vector<T>& list) {
    json::Ordered out = json::Ordered::array();
    for (const auto& item : list) out.push_back(to_wire(item));
    return out;
}

} // namespace bramm
