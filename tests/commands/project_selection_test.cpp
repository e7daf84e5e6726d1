/*
 * Tests two commands that change state. select_project writes the chosen id into two files under
 * session-env and then asks a headless app to close its project-selector window.
 * update_project_setting rewrites one member of the first matching entry in projects.json. The
 * selection tests fix the order of work: the selection file, then the active-project file, then
 * the close, with an early failure stopping the later steps. The setting tests compare the whole
 * rewritten file and check that refused calls leave the file's bytes alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "support/scratch.hpp"

using namespace bramm;
using namespace bramm::test;

namespace {

// Builds an app that already shows the selector, so a test can see whether select_project closes
// it.
std::shared_ptr<HeadlessApp> app_with_selector() {
    auto app = std::make_shared<HeadlessApp>();
    app->add_window(WindowSpec{.label = "project-selector", .route = "/#/selector"});
    return app;
}

bool asked_to_close(const HeadlessApp& app) {
    auto calls = app.calls();
    return std::find(calls.begin(), calls.end(), "close project-selector") != calls.end();
}

// The decline marker is stored like any other id in both files. get_hook_status still reads it
// back as no active project, giving a null activeProject.
TEST(SelectProject, DeclineIsWrittenClosesTheSelectorAndClearsTheActiveProject) {
    ScratchHome home;
    // session-env must exist beforehand: select_project writes into it but does not create it, as
    // WithoutSessionEnvNothingIsCreated shows.
    fs::create_directory(home.dir() / "session-env");
    auto app = app_with_selector();
    auto r = call("select_project", R"({"id":"__decline__"})", app);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, "\"__decline__\"");
    EXPECT_EQ(home.read("session-env/tauri-selection"), "__decline__");
    EXPECT_EQ(home.read("session-env/active-project"), "__decline__");
    EXPECT_TRUE(asked_to_close(*app));
    // After the close the window is gone from the app, not just asked to go.
    EXPECT_FALSE(app->window("project-selector"));
    auto status = call_json("get_hook_status");
    ASSERT_TRUE(status) << status.error();
    EXPECT_TRUE((*status)["activeProject"].is_null());
}

// The id is not checked against projects.json and is stored with no trimming or other change,
// leading and trailing spaces and the newline included.
TEST(SelectProject, WritesTheIdByteForByteWithoutLookingItUp) {
    ScratchHome home;
    fs::create_directory(home.dir() / "session-env");
    // The old content is longer than the new id, so an exact match on the read-back shows the file
    // is replaced whole rather than overwritten from the start.
    home.write("session-env/active-project", "an older and longer id");
    auto app = std::make_shared<HeadlessApp>();
    auto r = call("select_project", R"({"id":" caf\u00e9 \n"})", app);
    ASSERT_TRUE(r) << r.error();
    // The answer escapes the newline as a JSON string needs, while the files hold the raw bytes.
    EXPECT_EQ(*r, "\" caf\xC3\xA9 \\n\"");
    EXPECT_EQ(home.read("session-env/tauri-selection"), " caf\xC3\xA9 \n");
    EXPECT_EQ(home.read("session-env/active-project"), " caf\xC3\xA9 \n");
    // No selector open: nothing to close.
    EXPECT_FALSE(asked_to_close(*app));
}

TEST(SelectProject, ShownSelectorThatFailsToCloseStillSucceeds) {
    ScratchHome home;
    fs::create_directory(home.dir() / "session-env");
    auto app = app_with_selector();
    // fail_next makes the next close of the selector report an error. select_project still returns
    // the id, so a failed close is not passed on.
    app->fail_next("close", "project-selector", "window is busy");
    auto r = call("select_project", R"({"id":"web-app"})", app);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, "\"web-app\"");
    EXPECT_TRUE(asked_to_close(*app));
}

// With no session-env the first write fails and the directory is not created. No close is
// attempted, because the close comes after the writes.
TEST(SelectProject, WithoutSessionEnvNothingIsCreated) {
    ScratchHome home;
    auto app = app_with_selector();
    auto r = call("select_project", R"({"id":"a"})", app);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "select_project: failed to write selection: No such file or directory (os error 2)");
    EXPECT_FALSE(fs::exists(home.dir() / "session-env"));
    EXPECT_FALSE(asked_to_close(*app));
}

TEST(SelectProject, ActiveProjectFailureKeepsTheSelection) {
    ScratchHome home;
    // A directory in place of active-project makes the second write fail after the first has
    // succeeded.
    fs::create_directories(home.dir() / "session-env" / "active-project");
    auto app = app_with_selector();
    auto r = call("select_project", R"({"id":"a"})", app);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "select_project: failed to write active project: Is a directory (os error 21)");
    // The selection file is not rolled back, and the selector stays open because the close comes
    // after both writes.
    EXPECT_EQ(home.read("session-env/tauri-selection"), "a");
    EXPECT_TRUE(app->window("project-selector"));
}

// --- update_project_setting -------------------------------------------------------------------

const std::string registry =
    R"({"projects":[{"id":"a","name":"A","directory":"/p/a","claudeMd":"/p/a/CLAUDE.md","description":"d",)"
    R"("progressFile":"/p/a/A.md","requireDocumentation":false,"vault":"v","vault":"w"},{"id":"a","name":"Second"},)"
    R"(7,{"id":1}],"defaults":{"templatePath":"/t","newProjectBase":"/b"},"extra":1.50})";

// `registry` in the file output form with the first entry's members given by `first`.
std::string rewritten(const std::string& first) {
    // The output form indents by two spaces and sorts members by name at every level. So defaults,
    // extra and projects appear in that order, and newProjectBase comes before templatePath.
    // Numbers are rewritten in their shortest form, 1.50 becoming 1.5, and the file gets no
    // trailing newline. The second entry with id a, the bare 7 and the entry with numeric id 1 are
    // kept as they were.
    return "{\n"
           "  \"defaults\": {\n"
           "    \"newProjectBase\": \"/b\",\n"
           "    \"templatePath\": \"/t\"\n"
           "  },\n"
           "  \"extra\": 1.5,\n"
           "  \"projects\": [\n"
           "    {\n" +
           first +
           "\n    },\n"
           "    {\n"
           "      \"id\": \"a\",\n"
           "      \"name\": \"Second\"\n"
           "    },\n"
           "    7,\n"
           "    {\n"
           "      \"id\": 1\n"
           "    }\n"
           "  ]\n"
           "}";
}

// The members that sort before name in the first entry. Each case supplies name onward, so the
// expected text differs only where the update lands.
const std::string first_head = "      \"claudeMd\": \"/p/a/CLAUDE.md\",\n"
                               "      \"description\": \"d\",\n"
                               "      \"directory\": \"/p/a\",\n"
                               "      \"id\": \"a\",\n";

// Listed in every invalid-key error. id is not among them, so the key that identifies an entry
// can't be rewritten through this command.
const std::string allowed =
    "Allowed keys: name, description, directory, claudeMd, tags, vault, progressFile, requireDocumentation, mountLetter";

struct SettingCase {
    const char* name;
    std::optional<std::string> file; // none: no projects.json
    std::string args;
    bool ok;
    std::string answer;                 // the result text, or the error text
    std::optional<std::string> written; // the whole file afterwards; none: unchanged
};

void PrintTo(const SettingCase& c, std::ostream* os) { *os << c.name; }

class UpdateSetting : public testing::TestWithParam<SettingCase> {};

// Writes the file only when the row has one, then checks both the answer and the file. A row
// without a file must not cause one to be created, and a row without written expects the original
// bytes.
TEST_P(UpdateSetting, ChangesOneMemberOfTheFirstMatch) {
    const auto& c = GetParam();
    ScratchHome home;
    if (c.file) home.write("projects.json", *c.file);
    auto r = call("update_project_setting", c.args);
    if (c.ok) {
        ASSERT_TRUE(r) << r.error();
        // A success answer is a JSON string, so the expected text is wrapped in quotes.
        EXPECT_EQ(*r, "\"" + c.answer + "\"");
    } else {
        ASSERT_FALSE(r) << *r;
        EXPECT_EQ(r.error(), c.answer);
    }
    if (!c.file) {
        EXPECT_FALSE(fs::exists(home.dir() / "projects.json"));
    } else {
        EXPECT_EQ(home.read("projects.json"), c.written.value_or(*c.file));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateSetting,
    testing::Values(
        SettingCase{"TagsAddedBeforeVault", registry, R"({"id":"a","key":"tags","value":["x","y"]})", true,
                    "Updated tags for a",
                    rewritten(first_head + "      \"name\": \"A\",\n"
                                           "      \"progressFile\": \"/p/a/A.md\",\n"
                                           "      \"requireDocumentation\": false,\n"
                                           "      \"tags\": [\n"
                                           "        \"x\",\n"
                                           "        \"y\"\n"
                                           "      ],\n"
                                           "      \"vault\": \"w\"")},
        SettingCase{"VaultSetToNull", registry, R"({"id":"a","key":"vault","value":null})", true,
                    "Updated vault for a",
                    rewritten(first_head + "      \"name\": \"A\",\n"
                                           "      \"progressFile\": \"/p/a/A.md\",\n"
                                           "      \"requireDocumentation\": false,\n"
                                           "      \"vault\": null")},
        SettingCase{"TextStoredUnescaped", registry,
                    R"({"id":"a","key":"name","value":"caf\u00e9 / \"q\" \\ \u0001\t"})", true,
                    "Updated name for a",
                    rewritten(first_head + "      \"name\": \"caf\xC3\xA9 / \\\"q\\\" \\\\ \\u0001\\t\",\n"
                                           "      \"progressFile\": \"/p/a/A.md\",\n"
                                           "      \"requireDocumentation\": false,\n"
                                           "      \"vault\": \"w\"")},
        // Stored as passed although the typed reading wants a boolean here.
        SettingCase{"WrongKindStoredAsPassed", registry,
                    R"({"id":"a","key":"requireDocumentation","value":{"n":2.50}})", true,
                    "Updated requireDocumentation for a",
                    rewritten(first_head + "      \"name\": \"A\",\n"
                                           "      \"progressFile\": \"/p/a/A.md\",\n"
                                           "      \"requireDocumentation\": {\n"
                                           "        \"n\": 2.5\n"
                                           "      },\n"
                                           "      \"vault\": \"w\"")},
        SettingCase{"KeyId", std::nullopt, R"({"id":"a","key":"id","value":"b"})", false,
                    "Invalid setting key 'id'. " + allowed, std::nullopt},
        SettingCase{"KeyInWrongCase", registry, R"({"id":"a","key":"Name","value":"b"})", false,
                    "Invalid setting key 'Name'. " + allowed, std::nullopt},
        SettingCase{"UnknownId", registry, R"({"id":"b","key":"name","value":"B"})", false,
                    "Project 'b' not found in projects.json", std::nullopt},
        SettingCase{"NumericIdNeverMatches", registry, R"({"id":"1","key":"name","value":"B"})", false,
                    "Project '1' not found in projects.json", std::nullopt},
        SettingCase{"ProjectsNotAnArray", R"({"projects":{"a":{"id":"a"}}})",
                    R"({"id":"a","key":"name","value":"B"})", false, "Project 'a' not found in projects.json",
                    std::nullopt},
        SettingCase{"TopLevelArray", R"([[{"id":"a"}],{}])", R"({"id":"a","key":"name","value":"B"})", false,
                    "Project 'a' not found in projects.json", std::nullopt},
        SettingCase{"MissingFile", std::nullopt, R"({"id":"a","key":"name","value":"B"})", false,
                    "No such file or directory (os error 2)", std::nullopt},
        SettingCase{"NotJson", R"({"projects":[)", R"({"id":"a","key":"name","value":"B"})", false,
                    "EOF while parsing a value at line 1 column 13", std::nullopt},
        SettingCase{"NotUtf8", "{\"projects\":[{\"id\":\"a\",\"name\":\"\xC3\"}]}",
                    R"({"id":"a","key":"name","value":"B"})", false, "stream did not contain valid UTF-8",
                    std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Three parse failures and a not-found failure in a row must not keep the next valid call from
// writing. The final file shows name added to an entry that had only an id, with a number stored
// as given.
TEST(UpdateSettingLock, ReleasedAfterEveryFailure) {
    ScratchHome home;
    home.write("projects.json", "{");
    for (int i = 0; i < 3; ++i) ASSERT_FALSE(call("update_project_setting", R"({"id":"a","key":"name","value":1})"));
    home.write("projects.json", R"({"projects":[{"id":"a"}]})");
    ASSERT_FALSE(call("update_project_setting", R"({"id":"b","key":"name","value":1})"));
    auto r = call("update_project_setting", R"({"id":"a","key":"name","value":1})");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(home.read("projects.json"), "{\n  \"projects\": [\n    {\n      \"id\": \"a\",\n      \"name\": 1\n    }\n  ]\n}");
}

// A missing value is refused by argument decoding before the command runs, while an explicit null
// is accepted and written as null.
TEST(UpdateSettingLock, ValueIsRequiredButNullIsAValue) {
    ScratchHome home;
    home.write("projects.json", R"({"projects":[{"id":"a"}]})");
    auto missing = call("update_project_setting", R"({"id":"a","key":"vault"})");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(),
              "invalid args `value` for command `update_project_setting`: command update_project_setting missing "
              "required key value");
    auto r = call("update_project_setting", R"({"id":"a","key":"vault","value":null})");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(home.read("projects.json"), "{\n  \"projects\": [\n    {\n      \"id\": \"a\",\n      \"vault\": null\n    }\n  ]\n}");
}

} // namespace

namespace {

// A value as deep as the registry's reader still accepts is stored; one level more would make
// every later reading of projects.json fail, so it is refused and the file keeps its bytes.
std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Refuses one level over the limit before touching the file and accepts exactly the limit. It then
// checks that the registry holding that deepest value can still be updated and read.
TEST(UpdateSettingDepth, RefusesAValueThatWouldNestTheRegistryPastItsReader) {
    ScratchHome home;
    const std::string before = R"({"projects":[{"id":"a"}],"defaults":{}})";
    home.write("projects.json", before);
    // projects.json nests the value three deep: the document, `projects`, the entry.
    const int deepest = static_cast<int>(json::max_depth) - 3;
    auto refused = call("update_project_setting",
                        R"({"id":"a","key":"tags","value":)" + nested(deepest + 1) + "}");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "value nested too deeply");
    EXPECT_EQ(home.read("projects.json"), before);

    auto stored = call("update_project_setting",
                       R"({"id":"a","key":"tags","value":)" + nested(deepest) + "}");
    ASSERT_TRUE(stored) << stored.error();
    // Rewriting another member has to read the stored deep value back, so this fails if the file
    // became unreadable.
    auto again = call("update_project_setting", R"({"id":"a","key":"name","value":"A"})");
    EXPECT_TRUE(again) << again.error();
    EXPECT_TRUE(call("get_projects")) << "the registry must stay readable";
}

} // namespace
