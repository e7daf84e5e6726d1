/*
 * Checks get_projects against projects.json in a scratch data directory, mostly through one table
 * of cases. Each case is written to the file, read through the command, and compared with the
 * compact JSON answer or the error text. HOME is pinned to /home/u so defaults computed when the
 * file gives none come out as fixed text, with @DATA@ standing for the scratch data directory. The
 * standalone tests cover a missing or unreadable file, an empty HOME, and how computed paths join
 * when HOME and BRAMM_HOME end in a slash.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/scratch.hpp"

using namespace bramm;
using namespace bramm::test;

namespace {

// Prefix of every parse failure, followed by the parser's own message with a line and column, as
// the Empty, TwoObjects, Truncated and Depth129 rows show. Depth 128 parses but 129 hits the
// recursion limit. Bytes that are not UTF-8 fail earlier, as a read error rather than a parse
// error.
const std::string parse_error = "get_projects: failed to parse projects.json: ";

// "@DATA@" in an expected answer stands for the scratch data directory.
std::string expand(std::string text, const fs::path& data) {
    // Replaces every occurrence of the key with the directory path; text without the key comes
    // back unchanged.
    const std::string key = "@DATA@";
    for (auto at = text.find(key); at != std::string::npos; at = text.find(key, at))
        text.replace(at, key.size(), data.string());
    return text;
}

// The defaults get_projects computes with HOME=/home/u.
const std::string computed =
    R"("defaults":{"newProjectBase":"/home/u/projects","templatePath":"@DATA@/templates/CLAUDE.md.template"})";
// Defaults as the file gives them. The answer writes newProjectBase before templatePath whatever
// order the file used, and drops unknown members such as the x in FullEntryInWireOrder.
const std::string file_defaults = R"("defaults":{"newProjectBase":"/b","templatePath":"/t"})";

// A complete entry in object form, and its wire form.
const std::string entry_a =
    R"({"id":"a","name":"A","directory":"/p/a","claudeMd":"/p/a/CLAUDE.md","description":"d","progressFile":"/p/a/A.md"})";
// The answer fills in requireDocumentation as false and tags as an empty list when the entry lacks
// them, but leaves vault and mountLetter out unless they hold a value.
const std::string wire_a =
    R"({"id":"a","name":"A","directory":"/p/a","claudeMd":"/p/a/CLAUDE.md","description":"d","progressFile":"/p/a/A.md","requireDocumentation":false,"tags":[]})";

// One table row: the text written to projects.json and what get_projects must answer. The name
// also becomes the gtest case name through the generator lambda at the end of
// INSTANTIATE_TEST_SUITE_P.
struct RegistryCase {
    const char* name;
    std::string file;
    std::string expected; // compact answer, or the error text when !ok
    bool ok = true;
};

// Lets gtest print a failing parameter by its name instead of dumping the struct's bytes.
void PrintTo(const RegistryCase& c, std::ostream* os) { *os << c.name; }

class GetProjects : public testing::TestWithParam<RegistryCase> {};

// Writes the row's file, calls the command once, and on success compares after expanding @DATA@.
// Error texts hold no placeholder, so they are compared as given.
TEST_P(GetProjects, ReadsTheRegistry) {
    ScratchHome home;
    // Pinning HOME makes the computed newProjectBase /home/u/projects in every row that falls back
    // to computed defaults.
    EnvGuard profile("HOME", "/home/u");
    home.write("projects.json", GetParam().file);
    auto r = call("get_projects");
    expect_answer(r, GetParam().ok,
                  GetParam().ok ? expand(GetParam().expected, home.dir()) : GetParam().expected);
    // Reading never writes.
    EXPECT_EQ(home.read("projects.json"), GetParam().file);
}

// The rows pin the tolerant reading. An entry is an object or a positional array of six to ten
// values, and five or eleven values rejects it. Any one bad entry, such as a missing progressFile,
// a text boolean, a numeric name or null tags, empties the whole list rather than dropping only
// that entry. Repeated members take the last value. Defaults may be an object or a two-item array,
// and fall back to the computed pair when templatePath is missing or the array has the wrong
// length. A top-level array is read as a projects-and-defaults pair; null or a number gives an
// empty list with computed defaults.
INSTANTIATE_TEST_SUITE_P(
    Cases, GetProjects,
    testing::Values(
        RegistryCase{"FullEntryInWireOrder",
                     R"({"extra":1,"defaults":{"templatePath":"/t","newProjectBase":"/b","x":0},
                         "projects":[{"tags":["x","y"],"mountLetter":"M","vault":"v.hc","requireDocumentation":true,
                         "progressFile":"P","description":"D","claudeMd":"C","directory":"R","name":"N","id":"i","other":[1]}]})",
                     R"({"projects":[{"id":"i","name":"N","directory":"R","claudeMd":"C","description":"D","progressFile":"P","requireDocumentation":true,"vault":"v.hc","mountLetter":"M","tags":["x","y"]}],)" +
                         file_defaults + "}"},
        RegistryCase{"NullVaultAndMountLetterLeftOut",
                     R"({"projects":[{"id":"a","name":"A","directory":"/p/a","claudeMd":"/p/a/CLAUDE.md","description":"d","progressFile":"/p/a/A.md","vault":null,"mountLetter":null}],)" +
                         file_defaults + "}",
                     "{\"projects\":[" + wire_a + "]," + file_defaults + "}"},
        RegistryCase{"PositionalSixStrings",
                     R"({"projects":[["a","A","/p/a","/p/a/CLAUDE.md","d","/p/a/A.md"]],)" + file_defaults + "}",
                     "{\"projects\":[" + wire_a + "]," + file_defaults + "}"},
        RegistryCase{"PositionalTen",
                     R"({"projects":[["a","A","/p/a","/p/a/CLAUDE.md","d","/p/a/A.md",true,null,"M",["t"]]],)" +
                         file_defaults + "}",
                     R"({"projects":[{"id":"a","name":"A","directory":"/p/a","claudeMd":"/p/a/CLAUDE.md","description":"d","progressFile":"/p/a/A.md","requireDocumentation":true,"mountLetter":"M","tags":["t"]}],)" +
                         file_defaults + "}"},
        RegistryCase{"PositionalFiveEmptiesTheList",
                     R"({"projects":[["a","A","/p/a","/p/a/CLAUDE.md","d"]],)" + file_defaults + "}",
                     "{\"projects\":[]," + file_defaults + "}"},
        RegistryCase{"PositionalElevenEmptiesTheList",
                     R"({"projects":[["a","A","/p/a","/p/a/CLAUDE.md","d","/p/a/A.md",true,null,null,[],1]],)" +
                         file_defaults + "}",
                     "{\"projects\":[]," + file_defaults + "}"},
        RegistryCase{"OnlyAnEmptyProjectList", R"({"projects":[]})", "{\"projects\":[]," + computed + "}"},
        RegistryCase{"DefaultsWithoutTemplatePath",
                     "{\"projects\":[" + entry_a + "],\"defaults\":{\"newProjectBase\":\"/b\"}}",
                     "{\"projects\":[" + wire_a + "]," + computed + "}"},
        RegistryCase{"OneEntryWithoutProgressFile",
                     "{\"projects\":[" + entry_a +
                         R"(,{"id":"b","name":"B","directory":"/p/b","claudeMd":"/p/b/CLAUDE.md","description":""},)" +
                         entry_a + "]," + file_defaults + "}",
                     "{\"projects\":[]," + file_defaults + "}"},
        RegistryCase{"RequireDocumentationAsText",
                     R"({"projects":[{"id":"a","name":"A","directory":"/p/a","claudeMd":"/p/a/CLAUDE.md","description":"d","progressFile":"/p/a/A.md","requireDocumentation":"true"}],)" +
                         file_defaults + "}",
                     "{\"projects\":[]," + file_defaults + "}"},
        RegistryCase{"NameAsNumber",
                     R"({"projects":[{"id":"a","name":5,"directory":"/p/a","claudeMd":"c","description":"d","progressFile":"p"}],)" +
                         file_defaults + "}",
                     "{\"projects\":[]," + file_defaults + "}"},
        RegistryCase{"TagsNull",
                     R"({"projects":[{"id":"a","name":"A","directory":"/p/a","claudeMd":"c","description":"d","progressFile":"p","tags":null}],)" +
                         file_defaults + "}",
                     "{\"projects\":[]," + file_defaults + "}"},
        RegistryCase{"TagWithANumber",
                     R"({"projects":[{"id":"a","name":"A","directory":"/p/a","claudeMd":"c","description":"d","progressFile":"p","tags":["x",1]}],)" +
                         file_defaults + "}",
                     "{\"projects\":[]," + file_defaults + "}"},
        RegistryCase{"EntryIsText", R"({"projects":["a"],)" + file_defaults + "}",
                     "{\"projects\":[]," + file_defaults + "}"},
        RegistryCase{"RepeatedIdTakesTheSecondValue",
                     R"({"projects":[{"id":"first","id":"a","name":"A","directory":"/p/a","claudeMd":"/p/a/CLAUDE.md","description":"d","progressFile":"/p/a/A.md"}],)" +
                         file_defaults + "}",
                     "{\"projects\":[" + wire_a + "]," + file_defaults + "}"},
        RegistryCase{"RepeatedProjectsTakesTheLast",
                     "{\"projects\":[],\"projects\":[" + entry_a + "]," + file_defaults + "}",
                     "{\"projects\":[" + wire_a + "]," + file_defaults + "}"},
        RegistryCase{"RepeatedUnknownMemberIsSkipped",
                     R"({"projects":[{"x":1,"x":2,"id":"a","name":"A","directory":"/p/a","claudeMd":"/p/a/CLAUDE.md","description":"d","progressFile":"/p/a/A.md"}],"y":1,"y":2,)" +
                         file_defaults + "}",
                     "{\"projects\":[" + wire_a + "]," + file_defaults + "}"},
        RegistryCase{"TopLevelPair", R"([[], {"newProjectBase":"/b","templatePath":"/t"}])",
                     "{\"projects\":[]," + file_defaults + "}"},
        RegistryCase{"TopLevelPairWithEntries", "[[" + entry_a + "],[\"/b\",\"/t\"]]",
                     "{\"projects\":[" + wire_a + "]," + file_defaults + "}"},
        // The tolerant reading looks only into objects, so a broken pair loses both halves.
        RegistryCase{"TopLevelPairWithBadDefaults", "[[" + entry_a + "],[\"/b\"]]",
                     "{\"projects\":[]," + computed + "}"},
        RegistryCase{"DefaultsPairOfThree", "{\"projects\":[" + entry_a + "],\"defaults\":[\"/b\",\"/t\",\"x\"]}",
                     "{\"projects\":[" + wire_a + "]," + computed + "}"},
        RegistryCase{"TopLevelNull", "null", "{\"projects\":[]," + computed + "}"},
        RegistryCase{"TopLevelNumber", " 42 ", "{\"projects\":[]," + computed + "}"},
        RegistryCase{"TopLevelEmptyArray", "[]", "{\"projects\":[]," + computed + "}"},
        RegistryCase{"ProjectsNotAnArray", "{\"projects\":{}," + file_defaults + "}",
                     "{\"projects\":[]," + file_defaults + "}"},
        RegistryCase{"Unicode",
                     "{\"projects\":[[\"caf\xC3\xA9\",\"\\u00e9\\\"\\\\/\",\"\xE2\x9C\x93\",\"c\",\"line\\nbreak\",\"p\"]]," +
                         file_defaults + "}",
                     "{\"projects\":[{\"id\":\"caf\xC3\xA9\",\"name\":\"\xC3\xA9\\\"\\\\/\",\"directory\":\"\xE2\x9C\x93\","
                     "\"claudeMd\":\"c\",\"description\":\"line\\nbreak\",\"progressFile\":\"p\","
                     "\"requireDocumentation\":false,\"tags\":[]}]," +
                         file_defaults + "}"},
        RegistryCase{"Depth128IsJson", std::string(128, '[') + std::string(128, ']'),
                     "{\"projects\":[]," + computed + "}"},
        RegistryCase{"Empty", "", parse_error + "EOF while parsing a value at line 1 column 0", false},
        RegistryCase{"TwoObjects", "{}\n{}", parse_error + "trailing characters at line 2 column 1", false},
        RegistryCase{"Truncated", "{\"projects\":[" + entry_a.substr(0, 20),
                     parse_error + "EOF while parsing an object at line 1 column 33", false},
        RegistryCase{"Depth129", std::string(129, '[') + std::string(129, ']'),
                     parse_error + "recursion limit exceeded at line 1 column 129", false},
        RegistryCase{"NotUtf8", "{\"projects\":[],\"defaults\":[\"\xFF\",\"t\"]}",
                     "get_projects: failed to read projects.json: stream did not contain valid UTF-8", false}),
    [](const auto& info) { return std::string(info.param.name); });

// With no projects.json the command fails with the read error instead of answering with an empty
// list and computed defaults.
TEST(GetProjectsFile, MissingFileIsAnError) {
    ScratchHome home;
    auto r = call("get_projects");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "get_projects: failed to read projects.json: No such file or directory (os error 2)");
}

// A directory at the file's path goes through the same read-error prefix, with the operating
// system's message appended.
TEST(GetProjectsFile, DirectoryInPlaceOfTheFile) {
    ScratchHome home;
    fs::create_directory(home.dir() / "projects.json");
    auto r = call("get_projects");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "get_projects: failed to read projects.json: Is a directory (os error 21)");
}

// An empty HOME counts as no home. The command fails even though the file holds its own defaults,
// so the home lookup is not skipped when computed defaults would go unused.
TEST(GetProjectsFile, NoHomeEvenWithDataDirectorySet) {
    ScratchHome home;
    home.write("projects.json", "{\"projects\":[]," + file_defaults + "}");
    EnvGuard profile("HOME", "");
    auto r = call("get_projects");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "get_projects: cannot determine home directory");
}

// Both HOME and BRAMM_HOME end in a slash here, and the joined paths still hold a single
// separator: /home/u/ plus projects gives /home/u/projects. The templatePath check also shows the
// template path is built from the BRAMM_HOME data directory, not from HOME.
TEST(GetProjectsFile, ComputedPathsJoinWithOneSeparator) {
    ScratchHome home;
    // An empty object supplies no defaults, forcing both paths to be computed.
    home.write("projects.json", "{}");
    EnvGuard profile("HOME", "/home/u/");
    EnvGuard data("BRAMM_HOME", home.dir().string() + "/");
    // call_json parses the answer so single members can be compared.
    auto r = call_json("get_projects");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ((*r)["defaults"]["newProjectBase"], "/home/u/projects");
    EXPECT_EQ((*r)["defaults"]["templatePath"], home.dir().string() + "/templates/CLAUDE.md.template");
}

} // namespace
