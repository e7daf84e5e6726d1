/*
 * Checks the command catalogue that build_catalogue returns and the JSON wire form of several
 * record types. The tests cover the order of the commands, which of them run in place, their
 * argument and result types, the order of the registered records, and description text kept line
 * by line. Each test builds its own catalogue, so no state carries between tests. The lookup
 * helper fails loudly on an unknown name, so a renamed command shows up as an error that names it.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "commands/catalogue.hpp"
#include "commands/records.hpp"

using namespace bramm;

namespace {

// Linear search that returns the first entry with the given name. An unknown name throws
// std::out_of_range carrying that name, so the test fails with the name in the message instead of
// reading past the end.
const CommandEntry& command(const Catalogue& c, const std::string& name) {
    auto it = std::find_if(c.commands.begin(), c.commands.end(), [&](const auto& e) { return e.name == name; });
    if (it == c.commands.end()) throw std::out_of_range(name);
    return *it;
}

TEST(Catalogue, CommandsInMatchingOrderWithSyncFlags) {
    auto c = build_catalogue();
    std::vector<std::string> names, in_place;
    for (const auto& e : c.commands) {
        names.push_back(e.name);
        // Commands whose asynchronous flag is false are collected in catalogue order. Eight of the
        // twenty-four are expected here.
        if (!e.asynchronous) in_place.push_back(e.name);
        EXPECT_EQ(e.error, "string");
        EXPECT_FALSE(e.deprecated);
    }
    EXPECT_EQ(names, (std::vector<std::string>{
                         "get_hook_status", "read_claude_md", "get_memory_fragments", "get_turn_count",
                         "read_fragment", "reset_turn_count", "force_hook_check", "trigger_documentation",
                         "toggle_widget", "get_projects", "select_project", "get_activity_log", "get_session_trend",
                         "launch_claude_session", "update_project_setting", "scaffold_project",
                         "scan_claude_sessions", "import_session", "get_features", "get_retention_setting",
                         "set_retention_setting", "export_project", "import_project", "set_retention_configured"}));
    EXPECT_EQ(in_place, (std::vector<std::string>{"get_hook_status", "read_claude_md", "force_hook_check",
                                                  "get_activity_log", "get_features", "get_retention_setting",
                                                  "set_retention_setting", "set_retention_configured"}));
}

TEST(Catalogue, ArgumentsUseRegisteredNamesWithoutTheApplicationHandle) {
    auto c = build_catalogue();
    EXPECT_TRUE(command(c, "get_turn_count").arguments.empty());
    // ASSERT rather than EXPECT, so that an empty argument list stops the test before arguments[0]
    // is read.
    ASSERT_EQ(command(c, "toggle_widget").arguments.size(), 1u);
    EXPECT_EQ(command(c, "toggle_widget").arguments[0].name, "label");
    ASSERT_EQ(command(c, "select_project").arguments.size(), 1u);
    const auto& imp = command(c, "import_project").arguments;
    // Guards the imp[2] lookups below. Two fails if the list has fewer than three entries.
    ASSERT_EQ(imp.size(), 5u);
    EXPECT_EQ(imp[2].name, "new_home");
    EXPECT_EQ(imp[2].type, "nullable string");
    EXPECT_EQ(command(c, "import_session").arguments[0].name, "directory");
    EXPECT_EQ(command(c, "scaffold_project").arguments[0].name, "name");
    EXPECT_EQ(command(c, "set_retention_configured").result, "nothing");
}

TEST(Catalogue, RecordsRegisteredOnceOnFirstReference) {
    auto c = build_catalogue();
    std::vector<std::string> names;
    for (const auto& r : c.records) names.push_back(r.name);
    // The expected list has no repeats, so a record used by several commands must still appear
    // only once.
    EXPECT_EQ(names, (std::vector<std::string>{"HookStatusResponse", "HookStatus", "MemoryFragment", "TurnCountInfo",
                                               "ProjectRegistry", "ProjectEntry", "ProjectDefaults", "TrendPoint",
                                               "ClaudeSessionInfo", "FeatureFlags"}));
    EXPECT_TRUE(c.has_json_value_type);
    EXPECT_TRUE(c.events.empty());
}

TEST(Catalogue, DescriptionsKeepTheirLineForm) {
    auto c = build_catalogue();
    int described = 0;
    for (const auto& e : c.commands) {
        if (!e.description.empty()) ++described;
    }
    // Fifteen of the twenty-four commands carry a non-empty description.
    EXPECT_EQ(described, 15);
    EXPECT_EQ(command(c, "get_hook_status").description, "");
    // The leading space is part of the expected text, so descriptions are compared untrimmed.
    EXPECT_EQ(command(c, "scan_claude_sessions").description,
              " Scans ~/.claude/projects/ for existing Claude Code sessions.");
    // Lines are joined with "\n", each line keeping its own leading space, and there is no
    // trailing newline.
    EXPECT_EQ(command(c, "reset_turn_count").description,
              " Resets ALL turn-count files to \"0\" and writes a last-doc-timestamp marker.\n"
              " This is a manual override from the UI — the user is confirming documentation is done.");
    // An empty line between paragraphs stays empty.
    EXPECT_NE(command(c, "export_project").description.find("path.\n\n The engine"), std::string::npos);
    const auto& flags = *std::find_if(c.records.begin(), c.records.end(),
                                      [](const auto& r) { return r.name == "FeatureFlags"; });
    EXPECT_TRUE(flags.fields[2].description.starts_with(" Whether the first-run retention calibration"));
    // Four newlines means the third field's description spans five lines.
    EXPECT_EQ(std::count(flags.fields[2].description.begin(), flags.fields[2].description.end(), '\n'), 4);
}

TEST(Records, WireFormKeepsDeclarationOrder) {
    // An empty optional here is written as null rather than dropped, and the keys follow
    // declaration order, not alphabetical order.
    EXPECT_EQ(json::write_compact(to_wire(TurnCountInfo{3, 1, std::nullopt})),
              R"({"count":3,"activeSessions":1,"lastDocumentedAt":null})");
    // A default FeatureFlags gives three false flags and version 1. The keys mix snake_case and
    // camelCase exactly as expected.
    EXPECT_EQ(json::write_compact(to_wire(FeatureFlags{})),
              R"({"veracrypt":false,"personal_presets":false,"retentionConfigured":false,"version":1})");
    // The eighth field is empty here and is absent from the output below. This record omits an
    // empty optional, unlike lastDocumentedAt above, which is written as null.
    ProjectEntry e{"id", "n", "d", "c", "x", "p", false, std::nullopt, std::string("M"), {"t"}};
    EXPECT_EQ(json::write_compact(to_wire(e)),
              R"({"id":"id","name":"n","directory":"d","claudeMd":"c","description":"x","progressFile":"p",)"
              R"("requireDocumentation":false,"mountLetter":"M","tags":["t"]})");
    // 0.95f must print as 0.95, not as the longer decimal of its widened double value.
    MemoryFragment f{"core/a.md", {}, "always", 312, 0.95f, std::nullopt};
    EXPECT_EQ(json::write_compact(to_wire(f)),
              R"({"path":"core/a.md","tags":[],"priority":"always","sizeTokens":312,"weight":0.95,"lastModified":null})");
    f.weight = std::numeric_limits<float>::infinity();
    // JSON has no infinity, so a non-finite weight must come out as null.
    EXPECT_NE(json::write_compact(to_wire(f)).find(R"("weight":null)"), std::string::npos);
}

} // namespace
