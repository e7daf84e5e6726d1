/*
 * Drives the get_memory_fragments and read_fragment commands through call, on projects built in
 * temporary folders. The manifest cases write raw bytes to .vennok/manifest.json and compare
 * either the compact answer or the exact error with its line and column. In the answer each
 * fragment's members come in a fixed order, and absent optional members become null. The
 * ReadFragment fixture lays out a store holding text, an invalid byte, a folder, and links that
 * stay inside or lead outside, then checks which fragment paths are read or refused, and with what
 * text.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "support/scratch.hpp"

using namespace bramm;
using namespace bramm::test;

namespace {

// Prefix of every fault found while parsing. Faults found while reading the file, such as a
// missing file or invalid UTF-8, say "failed to read manifest" instead and carry no position.
const std::string parse_error = "get_memory_fragments: failed to parse manifest: ";

// A manifest with one fragment whose members after "path" are `rest`.
std::string with_fragment(const std::string& rest) {
    return R"({"version":"1.0","fragments":[{"path":"core/a.md",)" + rest + "}]}";
}

struct ManifestCase {
    const char* name;
    std::string manifest;
    std::string expected; // compact answer, or the error text when !ok
    // Defaults to true, so only failing cases need to set it.
    bool ok = true;
};

// Lets gtest name the case on failure instead of dumping the struct's bytes.
void PrintTo(const ManifestCase& c, std::ostream* os) { *os << c.name; }

class GetMemoryFragments : public testing::TestWithParam<ManifestCase> {};

TEST_P(GetMemoryFragments, ReadsTheManifestStrictly) {
    TempDir project;
    fs::create_directories(project.path() / ".vennok");
    {
        // Opened with "wb" so the bytes land unchanged, including the invalid one in NotUtf8.
        std::FILE* f = std::fopen((project.path() / ".vennok" / "manifest.json").c_str(), "wb");
        std::fwrite(GetParam().manifest.data(), 1, GetParam().manifest.size(), f);
        std::fclose(f);
    }
    // The arguments name only the project folder; the command looks for the manifest below it.
    auto r = call("get_memory_fragments", json::write_compact(json::Value{{"projectDir", project.path().string()}}));
    expect_answer(r, GetParam().ok, GetParam().expected);
}

// The expected answer when the optional members are null or absent. A weight of 1e39 or -1e39 lies
// beyond the 32-bit float range (about 3.4e38) and also yields this, becoming null rather than an
// error.
const std::string all_null =
    R"([{"path":"core/a.md","tags":[],"priority":"p","sizeTokens":null,"weight":null,"lastModified":null}])";

// A missing field is reported at its object's closing brace, so MissingTags reports column 65. A
// bad number is reported one byte past its last digit: in SizeNegative, -1 fills columns 89 and
// 90, so the error is at 91. Other mismatched values and duplicates are reported at their last
// character. Unknown keys and any text for version or priority are accepted. An integer weight
// comes back as 1.0, but sizeTokens must be an integer written without a fraction.
INSTANTIATE_TEST_SUITE_P(
    Cases, GetMemoryFragments,
    testing::Values(
        ManifestCase{"Scaffolded",
                     "{\n  \"fragments\": [\n    {\n      \"lastModified\": null,\n      \"path\": \"core/product-overview.md\",\n"
                     "      \"priority\": \"always\",\n      \"sizeTokens\": null,\n      \"tags\": [\n        \"identity\",\n"
                     "        \"overview\"\n      ],\n      \"weight\": 1.0\n    }\n  ],\n  \"version\": \"1.0\"\n}",
                     R"([{"path":"core/product-overview.md","tags":["identity","overview"],"priority":"always","sizeTokens":null,"weight":1.0,"lastModified":null}])"},
        ManifestCase{"EmptyList", R"( {"fragments":[],"version":"2"} )", "[]"},
        ManifestCase{"AllValuesAndUnknownKeys",
                     R"({"version":"1.0","x":{"y":[1]},"fragments":[{"path":"p.md","extra":true,"tags":["a","b"],"priority":"on-demand","sizeTokens":312,"weight":0.95,"lastModified":"2026-01-02"},{"path":"q.md","tags":[],"priority":"custom"}]})",
                     R"([{"path":"p.md","tags":["a","b"],"priority":"on-demand","sizeTokens":312,"weight":0.95,"lastModified":"2026-01-02"},{"path":"q.md","tags":[],"priority":"custom","sizeTokens":null,"weight":null,"lastModified":null}])"},
        ManifestCase{"NullsAndMissingAlike", with_fragment(R"("tags":[],"priority":"p","sizeTokens":null,"weight":null,"lastModified":null)"), all_null},
        ManifestCase{"LargestSize", with_fragment(R"("tags":[],"priority":"p","sizeTokens":4294967295)"),
                     R"([{"path":"core/a.md","tags":[],"priority":"p","sizeTokens":4294967295,"weight":null,"lastModified":null}])"},
        ManifestCase{"WeightOne", with_fragment(R"("tags":[],"priority":"p","weight":1)"),
                     R"([{"path":"core/a.md","tags":[],"priority":"p","sizeTokens":null,"weight":1.0,"lastModified":null}])"},
        ManifestCase{"WeightSinglePrecision", with_fragment(R"("tags":[],"priority":"p","weight":0.1)"),
                     R"([{"path":"core/a.md","tags":[],"priority":"p","sizeTokens":null,"weight":0.1,"lastModified":null}])"},
        ManifestCase{"WeightBeyondSingleRange", with_fragment(R"("tags":[],"priority":"p","weight":1e39)"), all_null},
        ManifestCase{"WeightNegativeBeyondRange", with_fragment(R"("tags":[],"priority":"p","weight":-1e39)"), all_null},
        ManifestCase{"VersionNumber", R"({"version":1,"fragments":[]})",
                     parse_error + "invalid type: integer `1`, expected a string at line 1 column 13", false},
        ManifestCase{"MissingVersion", R"({"fragments":[]})", parse_error + "missing field `version` at line 1 column 16", false},
        ManifestCase{"MissingFragments", R"({"version":"1"})", parse_error + "missing field `fragments` at line 1 column 15", false},
        ManifestCase{"NotAnObject", R"([])", parse_error + "invalid type: sequence, expected struct ManifestSchema at line 1 column 2", false},
        ManifestCase{"FragmentsAnObject", R"({"version":"1","fragments":{}})",
                     parse_error + "invalid type: map, expected a sequence at line 1 column 29", false},
        ManifestCase{"FragmentNotAnObject", R"({"version":"1","fragments":["a"]})",
                     parse_error + "invalid type: string \"a\", expected struct MemoryFragment at line 1 column 31", false},
        ManifestCase{"MissingTags", with_fragment(R"("priority":"p")"), parse_error + "missing field `tags` at line 1 column 65", false},
        ManifestCase{"MissingPath", R"({"version":"1","fragments":[{"tags":[],"priority":"p"}]})",
                     parse_error + "missing field `path` at line 1 column 54", false},
        ManifestCase{"MissingPriority", with_fragment(R"("tags":[])"), parse_error + "missing field `priority` at line 1 column 60", false},
        ManifestCase{"TagNotText", with_fragment(R"("tags":[1],"priority":"p")"),
                     parse_error + "invalid type: integer `1`, expected a string at line 1 column 60", false},
        ManifestCase{"TagsNull", with_fragment(R"("tags":null,"priority":"p")"),
                     parse_error + "invalid type: null, expected a sequence at line 1 column 61", false},
        ManifestCase{"PriorityNull", with_fragment(R"("tags":[],"priority":null)"),
                     parse_error + "invalid type: null, expected a string at line 1 column 75", false},
        ManifestCase{"SizeNegative", with_fragment(R"("tags":[],"priority":"p","sizeTokens":-1)"),
                     parse_error + "invalid value: integer `-1`, expected u32 at line 1 column 91", false},
        ManifestCase{"SizeTooLarge", with_fragment(R"("tags":[],"priority":"p","sizeTokens":4294967296)"),
                     parse_error + "invalid value: integer `4294967296`, expected u32 at line 1 column 99", false},
        ManifestCase{"SizeWithFraction", with_fragment(R"("tags":[],"priority":"p","sizeTokens":312.0)"),
                     parse_error + "invalid type: floating point `312.0`, expected u32 at line 1 column 94", false},
        ManifestCase{"SizeAsText", with_fragment(R"("tags":[],"priority":"p","sizeTokens":"3")"),
                     parse_error + "invalid type: string \"3\", expected u32 at line 1 column 91", false},
        ManifestCase{"WeightAsText", with_fragment(R"("tags":[],"priority":"p","weight":"1")"),
                     parse_error + "invalid type: string \"1\", expected f32 at line 1 column 87", false},
        ManifestCase{"DateAsNumber", with_fragment(R"("tags":[],"priority":"p","lastModified":20260101)"),
                     parse_error + "invalid type: integer `20260101`, expected a string at line 1 column 99", false},
        ManifestCase{"RepeatedPath", with_fragment(R"("path":"b","tags":[],"priority":"p")"),
                     parse_error + "duplicate field `path` at line 1 column 60", false},
        ManifestCase{"RepeatedVersion", R"({"version":"1","fragments":[],"version":"2"})",
                     parse_error + "duplicate field `version` at line 1 column 43", false},
        ManifestCase{"Empty", "", parse_error + "EOF while parsing a value at line 1 column 0", false},
        ManifestCase{"Trailing", R"({"version":"1","fragments":[]} [])", parse_error + "trailing characters at line 1 column 32", false},
        ManifestCase{"NotUtf8", "{\"version\":\"\xFF\",\"fragments\":[]}",
                     "get_memory_fragments: failed to read manifest: stream did not contain valid UTF-8", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GetMemoryFragmentsStore, WithoutAStore) {
    TempDir project;
    // With no .vennok folder at all, reading the manifest fails with the operating system's text
    // for a missing file.
    auto r = call("get_memory_fragments", json::write_compact(json::Value{{"projectDir", project.path().string()}}));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "get_memory_fragments: failed to read manifest: No such file or directory (os error 2)");
}

TEST(GetMemoryFragmentsStore, ParentComponentRefusedBeforeReading) {
    TempDir project;
    fs::create_directories(project.path() / "sub" / ".vennok");
    // sub/.. leads back to an existing folder, so the refusal comes from the .. component itself,
    // not from a failed lookup.
    auto r = call("get_memory_fragments",
                  json::write_compact(json::Value{{"projectDir", (project.path() / "sub" / ".." / "sub").string()}}));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "get_memory_fragments: directory traversal not allowed");
}

// --- read_fragment -----------------------------------------------------------------------------

class ReadFragment : public testing::Test {
  protected:
    // The store gets a text with CRLF and non-ASCII bytes, a file with an invalid byte, a folder,
    // a link to an outside file, a link to the outside folder, and a link to a file inside the
    // store.
    void SetUp() override {
        write(store / "core" / "a.md", "# A\n\ncaf\xC3\xA9\r\n");
        write(outside / "secret.md", "secret");
        write(store / "bad.md", "\xFF");
        fs::create_directories(store / "folder");
        fs::create_symlink(outside / "secret.md", store / "leak.md");
        fs::create_directory_symlink(outside, store / "out");
        fs::create_symlink(store / "core" / "a.md", store / "alias.md");
    }
    // Creates the parent folders and writes the bytes unchanged.
    static void write(const fs::path& p, const std::string& bytes) {
        fs::create_directories(p.parent_path());
        std::FILE* f = std::fopen(p.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    Result<std::string> read(const std::string& project_dir, const std::string& fragment) {
        return call("read_fragment",
                    json::write_compact(json::Value{{"projectDir", project_dir}, {"fragmentPath", fragment}}));
    }
    // Reads the fragment from the fixture's own project.
    Result<std::string> read(const std::string& fragment) { return read(project.path().string(), fragment); }

    TempDir project;
    TempDir elsewhere;
    // store and outside are built from project and elsewhere, which works only because members are
    // initialised in declaration order and those two are declared first.
    fs::path store = project.path() / ".vennok";
    fs::path outside = elsewhere.path();
};

// The refusal given for any fragment path that ends up outside the store.
const std::string escapes = "read_fragment: access denied \xE2\x80\x94 fragment path escapes .vennok directory";

TEST_F(ReadFragment, ReturnsTheTextUnchanged) {
    auto r = read("core/a.md");
    ASSERT_TRUE(r) << r.error();
    // The answer is the file as a JSON string: the line feeds and the carriage return are escaped,
    // and the other bytes pass through.
    EXPECT_EQ(*r, "\"# A\\n\\ncaf\xC3\xA9\\r\\n\"");
    auto alias = read("alias.md"); // a link that stays inside the store
    ASSERT_TRUE(alias) << alias.error();
    // Reading through the inside link gives the same answer as reading its target.
    EXPECT_EQ(*alias, *r);
}

TEST_F(ReadFragment, RefusesWhatLeadsOutOfTheStore) {
    // An absolute path outside the store, a link to an outside file and a path through a linked
    // folder all get the same refusal. The check therefore goes by where the path leads, not only
    // by how it is written.
    for (const std::string& path : {(outside / "secret.md").string(), std::string("leak.md"), std::string("out/secret.md")}) {
        auto r = read(path);
        ASSERT_FALSE(r) << path << ": " << *r;
        EXPECT_EQ(r.error(), escapes) << path;
    }
}

TEST_F(ReadFragment, ParentComponentRefusedBeforeAnyFileAccess) {
    // Refused although the project has no store at all.
    for (const char* path : {"core/../core/a.md", "..\\x", "C:..\\x"}) {
        // /nonexistent has no store, so getting the traversal text shows the check on .. runs
        // first. Backslashes count as separators for that check too.
        auto r = read("/nonexistent", path);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), "read_fragment: directory traversal not allowed") << path;
    }
}

TEST_F(ReadFragment, ProjectDirWithParentComponentIsAccepted) {
    fs::create_directories(project.path() / "sub");
    // Unlike get_memory_fragments, read_fragment accepts a project folder written with .. and
    // applies the .. check only to the fragment path.
    auto r = read((project.path() / "sub" / "..").string(), "core/a.md");
    ASSERT_TRUE(r) << r.error();
}

TEST_F(ReadFragment, Failures) {
    // A project with no store and one where .vennok is a plain file get the same text.
    auto missing_store = read((project.path() / "none").string(), "core/a.md");
    ASSERT_FALSE(missing_store);
    EXPECT_EQ(missing_store.error(), "read_fragment: .vennok/ directory not found in '" +
                                         (project.path() / "none").string() +
                                         "'. Run project setup or import first.");

    TempDir plain;
    write(plain.path() / ".vennok", "a file, not a store");
    auto file_store = read(plain.path().string(), "x.md");
    ASSERT_FALSE(file_store);
    EXPECT_EQ(file_store.error(), "read_fragment: .vennok/ directory not found in '" + plain.path().string() +
                                      "'. Run project setup or import first.");

    // A missing fragment fails while its path is resolved, before any read.
    auto missing = read("core/missing.md");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(),
              "read_fragment: failed to resolve fragment path 'core/missing.md': No such file or directory (os error 2)");

    // A folder resolves as a path but fails when read as a fragment, with the operating system's
    // text.
    auto folder = read("folder");
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error(), "read_fragment: failed to read fragment 'folder': Is a directory (os error 21)");

    // Bytes that are not valid UTF-8 are refused at read time rather than passed on.
    auto bad = read("bad.md");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error(), "read_fragment: failed to read fragment 'bad.md': stream did not contain valid UTF-8");
}

} // namespace
