/*
 * Runs the import_session command through `call`. It writes the memory store (the manifest and the
 * overview fragment) into the named folder and appends an entry to projects.json, without creating
 * the CLAUDE.md or progress file that the entry names. The tests cover a backslash directory and a
 * registry with unusual content, a folder with existing files, a manifest that differs from the
 * expected text, and registry failures that occur after the store is written. A second import with
 * a registered id is refused.
 */
#include <gtest/gtest.h>

#include <string>

#include "commands/helpers.hpp"
#include "support/scratch.hpp"

using namespace bramm;
using namespace bramm::test;

namespace {

// The argument object for import_session, as compact JSON.
std::string args(const std::string& directory, const std::string& name, const std::string& id,
                 const std::string& description) {
    return json::write_compact(
        json::Value{{"directory", directory}, {"name", name}, {"id", id}, {"description", description}});
}

// The same manifest text that scaffolding expects, written as one string.
const std::string manifest =
    "{\n  \"fragments\": [\n    {\n      \"lastModified\": null,\n      \"path\": \"core/product-overview.md\",\n"
    "      \"priority\": \"always\",\n      \"sizeTokens\": null,\n      \"tags\": [\n        \"identity\",\n"
    "        \"overview\"\n      ],\n      \"weight\": 1.0\n    }\n  ],\n  \"version\": \"1.0\"\n}";

TEST(ImportSession, BackslashDirectoryUsedInSlashFormEverywhere) {
    ScratchHome home;
    InTempCwd cwd;
    // The registry has an unrelated key, a number written as 1.50 and a duplicate name key. The
    // expected text keeps the other key, prints 1.5 and keeps the last name.
    home.write("projects.json", R"({"other":[1.50],"projects":[{"id":"x","name":"kept","name":"last"}]})");
    // The name holds double quotes and the id holds non-ASCII bytes.
    auto r = call("import_session", args("C:\\Users\\u\\app", "App \"1\"", "app-\xC3\x9F", "From a session"));
    ASSERT_TRUE(r) << r.error();
    // Quotes in the name come back escaped, and the directory is given in forward-slash form.
    EXPECT_EQ(*r, "\"Imported project 'App \\\"1\\\"' at C:/Users/u/app\"");
    EXPECT_EQ(slurp("C:/Users/u/app/.vennok/core/product-overview.md"),
              "# App \"1\"\n\nFrom a session\n\nImported from existing Claude Code session.\n");
    EXPECT_EQ(slurp("C:/Users/u/app/.vennok/manifest.json"), manifest);
    // Neither of the files the entry names is created.
    EXPECT_FALSE(fs::exists("C:/Users/u/app/CLAUDE.md"));
    // The progress file name uses the upper-cased id, as the registry entry shows.
    EXPECT_FALSE(fs::exists("C:/Users/u/app/APP-SS-DEVELOPMENT-PROGRESS.md"));
    EXPECT_EQ(home.read("projects.json"), "{\n"
                                          "  \"other\": [\n"
                                          "    1.5\n"
                                          "  ],\n"
                                          "  \"projects\": [\n"
                                          "    {\n"
                                          "      \"id\": \"x\",\n"
                                          "      \"name\": \"last\"\n"
                                          "    },\n"
                                          "    {\n"
                                          "      \"claudeMd\": \"C:/Users/u/app/CLAUDE.md\",\n"
                                          "      \"description\": \"From a session\",\n"
                                          "      \"directory\": \"C:/Users/u/app\",\n"
                                          "      \"id\": \"app-\xC3\x9F\",\n"
                                          "      \"name\": \"App \\\"1\\\"\",\n"
                                          "      \"progressFile\": \"C:/Users/u/app/APP-SS-DEVELOPMENT-PROGRESS.md\",\n"
                                          "      \"requireDocumentation\": true\n"
                                          "    }\n"
                                          "  ]\n"
                                          "}");
    // A second import with the same id is refused.
    auto again = call("import_session", args("C:\\Users\\u\\app", "App", "app-\xC3\x9F", ""));
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), "import_session: project with ID 'app-\xC3\x9F' already exists");
}

TEST(ImportSession, ExistingFolderKeepsItsFiles) {
    ScratchHome home;
    TempDir work;
    home.write("projects.json", R"({"projects":[]})");
    const fs::path dir = work.path() / "app";
    fs::create_directories(dir);
    ASSERT_TRUE(write_file(dir / "CLAUDE.md", "mine"));
    // ".." is not refused here: the folder comes from a transcript.
    const std::string given = (work.path() / "x" / ".." / "app").string();
    // x must exist for the path through x/.. to resolve to app.
    fs::create_directories(work.path() / "x");
    auto r = call("import_session", args(given, "A", "a", ""));
    ASSERT_TRUE(r) << r.error();
    // The directory is reported and stored as given, with the .. component kept.
    EXPECT_EQ(*r, "\"Imported project 'A' at " + given + "\"");
    // The existing CLAUDE.md is kept as it was.
    EXPECT_EQ(slurp(dir / "CLAUDE.md"), "mine");
    EXPECT_EQ(slurp(dir / ".vennok" / "manifest.json"), manifest);
    // The entry is read back through the registry listing command.
    auto registry = call_json("get_projects");
    ASSERT_TRUE(registry) << registry.error();
    EXPECT_EQ((*registry)["projects"][0]["claudeMd"], given + "/CLAUDE.md");
}

TEST(ImportSession, DivergentManifestRefusedWithNothingWritten) {
    ScratchHome home;
    TempDir work;
    home.write("projects.json", R"({"projects":[]})");
    const fs::path dir = work.path() / "app";
    fs::create_directories(dir / ".vennok");
    // Only one trailing newline differs from the expected manifest, and that is enough for a
    // refusal.
    ASSERT_TRUE(write_file(dir / ".vennok" / "manifest.json", manifest + "\n"));
    auto r = call("import_session", args(dir.string(), "A", "a", ""));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "import_session: refusing to overwrite existing file '" + (dir / ".vennok" / "manifest.json").string() +
                             "' - the target directory already contains files that differ from what would be generated. "
                             "Choose an empty or new directory, or move the existing file aside first. No files were changed.");
    // The overview fragment was not written either.
    EXPECT_FALSE(fs::exists(dir / ".vennok" / "core"));
    EXPECT_EQ(home.read("projects.json"), R"({"projects":[]})");
}

TEST(ImportSession, RegistryFailureLeavesTheStoreForARetry) {
    ScratchHome home;
    TempDir work;
    const fs::path dir = work.path() / "new" / "app";
    // There is no registry at all yet.
    auto r = call("import_session", args(dir.string(), "A", "a", "d"));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "import_session: failed to read projects.json: No such file or directory (os error 2)");
    // The store was written before the registry read failed, and it stays for the next call.
    EXPECT_EQ(slurp(dir / ".vennok" / "manifest.json"), manifest);

    // Valid JSON followed by extra text is a parse error.
    home.write("projects.json", "{\"projects\":[]}  x");
    r = call("import_session", args(dir.string(), "A", "a", "d"));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "import_session: failed to parse projects.json: trailing characters at line 1 column 18");

    home.write("projects.json", "{\"projects\":{}}");
    r = call("import_session", args(dir.string(), "A", "a", "d"));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "import_session: projects.json has no \"projects\" list; the project was not registered");
    // A projects value that is not a list is refused, and the registry is not rewritten.
    EXPECT_EQ(home.read("projects.json"), "{\"projects\":{}}");

    home.write("projects.json", "{\"projects\":[]}");
    r = call("import_session", args(dir.string(), "A", "a", "d"));
    // With a usable registry, the same call succeeds over the store already on disk.
    ASSERT_TRUE(r) << r.error();
}

} // namespace
