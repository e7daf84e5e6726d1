/*
 * Exercises the JSON layer in two forms. json::parse builds a generic Value whose objects sort
 * keys by bytes and keep the last of any repeated member. json::Document::parse builds a strict
 * tree that keeps every member in order and places faults by line and column. Both readers must
 * fail with the same text and stop past 128 levels of nesting. The writers are checked for
 * canonical number text, escaping and key order, and Ordered is checked for keeping insertion
 * order.
 */
#include <gtest/gtest.h>

#include <string>

#include "commands/json.hpp"

namespace json = bramm::json;

namespace {

// Builds depth opening brackets followed by depth closing ones, so nested(3) is "[[[]]]", a list
// nested three levels deep.
std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

struct ParseErrorCase {
    const char* name;
    std::string text;
    std::string error;
};

class JsonParseErrors : public testing::TestWithParam<ParseErrorCase> {};

// Each case goes through both readers with one expected message, so a change to the wording or the
// position rules of one must be made in the other too.
TEST_P(JsonParseErrors, NameTheFaultWithLineAndColumn) {
    auto r = json::parse(GetParam().text);
    // If parsing wrongly succeeds, the accepted value is printed to show what got through.
    ASSERT_FALSE(r) << json::write_compact(*r);
    EXPECT_EQ(r.error(), GetParam().error);
    // The strict reader fails the same way.
    auto d = json::Document::parse(GetParam().text);
    ASSERT_FALSE(d);
    EXPECT_EQ(d.error(), GetParam().error);
}

// The column is the position of the last byte read on its line, or 0 when none was read. In "{}
// {}" the second brace is byte 4, and in nested(129) the 129th bracket is the first over the
// limit.
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonParseErrors,
    testing::Values(ParseErrorCase{"Empty", "", "EOF while parsing a value at line 1 column 0"},
                    ParseErrorCase{"OnlyBlanks", "  \n ", "EOF while parsing a value at line 2 column 1"},
                    ParseErrorCase{"TwoObjects", "{} {}", "trailing characters at line 1 column 4"},
                    ParseErrorCase{"TrailingOnNextLine", "[1]\n x", "trailing characters at line 2 column 2"},
                    ParseErrorCase{"UnclosedString", "\"abc", "EOF while parsing a string at line 1 column 4"},
                    ParseErrorCase{"UnclosedList", "[1", "EOF while parsing a list at line 1 column 2"},
                    ParseErrorCase{"UnclosedObject", "{\"a\":1", "EOF while parsing an object at line 1 column 6"},
                    ParseErrorCase{"InvalidUtf8InString", "\"\xff\"", "invalid unicode code point at line 1 column 2"},
                    ParseErrorCase{"TooDeep", nested(129), "recursion limit exceeded at line 1 column 129"},
                    ParseErrorCase{"Garbage", "nul", "expected value at line 1 column 3"}),
    [](const auto& info) { return std::string(info.param.name); });

// Exactly 128 levels are accepted; together with TooDeep this fixes the limit at 128 for both
// readers.
TEST(Json, AcceptsNestingUpToTheLimit) {
    EXPECT_TRUE(json::parse(nested(128)));
    EXPECT_TRUE(json::Document::parse(nested(128)));
}

TEST(Json, DeepInputFailsWithoutExhaustingTheStack) {
    // Without the depth check a million brackets would mean a million nested calls; the reader
    // must refuse at the limit rather than run out of stack.
    auto r = json::parse(std::string(1'000'000, '['));
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().starts_with("recursion limit exceeded"));
}

TEST(Json, PrettyFormSortsKeysAndKeepsEverything) {
    // big is the largest unsigned 64-bit value and neg the smallest signed 64-bit one, so both
    // integer ranges must come back digit for digit, while 1.50 comes back as 1.5.
    auto v = json::parse(R"({"z":1.50,"a":{"y":[],"b":{},"x":[1,"s"]},"big":18446744073709551615,)"
                         R"("neg":-9223372036854775808,"e":1e300,"u":"é/\u0001\t\"\\","n":null,"t":true})");
    ASSERT_TRUE(v) << v.error();
    // Keys are sorted at every level and empty containers stay on one line. In strings only the
    // quote, the backslash and control characters are escaped; the é and the slash pass through.
    EXPECT_EQ(json::write_pretty(*v), "{\n"
                                      "  \"a\": {\n"
                                      "    \"b\": {},\n"
                                      "    \"x\": [\n"
                                      "      1,\n"
                                      "      \"s\"\n"
                                      "    ],\n"
                                      "    \"y\": []\n"
                                      "  },\n"
                                      "  \"big\": 18446744073709551615,\n"
                                      "  \"e\": 1e300,\n"
                                      "  \"n\": null,\n"
                                      "  \"neg\": -9223372036854775808,\n"
                                      "  \"t\": true,\n"
                                      "  \"u\": \"é/\\u0001\\t\\\"\\\\\",\n"
                                      "  \"z\": 1.5\n"
                                      "}");
}

TEST(Json, KeysSortByBytesNotByLocale) {
    auto v = json::parse(R"({"b":1,"B":2,"é":3,"a":4})");
    ASSERT_TRUE(v);
    // Byte order puts B (0x42) before a (0x61), and puts é last because its UTF-8 bytes are above
    // 0x7F.
    EXPECT_EQ(json::write_compact(*v), R"({"B":2,"a":4,"b":1,"é":3})");
}

TEST(Json, RepeatedMemberKeepsLastValueInGenericDocument) {
    auto v = json::parse(R"({"id":"a","id":"b"})");
    ASSERT_TRUE(v);
    // The generic Value keeps the later of two members that share a key.
    EXPECT_EQ((*v)["id"], "b");
}

TEST(Json, StrictTreeKeepsRepeatsAndRefusesKnownDuplicates) {
    auto d = json::Document::parse("{\"id\":\"a\",\n\"x\":1,\"x\":2,\"id\":\"b\"}");
    ASSERT_TRUE(d) << d.error();
    // All four members are kept, repeats included.
    ASSERT_EQ(d->root().members.size(), 4u);
    int unknown = 0;
    // The set names the known keys. The callback sees the other keys and returns an empty optional
    // to accept them, and the walk stops with a fault at the repeated id.
    auto fault = json::for_each_member(d->root(), {"id"}, [&](std::string_view, const json::Node&) {
        ++unknown;
        return std::optional<json::Fault>{};
    });
    ASSERT_TRUE(fault);
    EXPECT_EQ(d->locate(*fault), "duplicate field `id` at line 2 column 20");
    EXPECT_EQ(unknown, 1); // the repeated unknown "x" is skipped, not refused
}

TEST(Json, LeafReadersDescribeTheMismatch) {
    auto d = json::Document::parse(R"(["x", -1, 30.5, 4294967296, 4294967295, true])");
    ASSERT_TRUE(d);
    const auto& items = d->root().items;
    // A mismatched JSON kind is an invalid type and quotes the value. An integer of the right kind
    // but out of range is an invalid value instead.
    EXPECT_EQ(json::read_u32(items[0]).error().message, "invalid type: string \"x\", expected u32");
    EXPECT_EQ(json::read_u32(items[1]).error().message, "invalid value: integer `-1`, expected u32");
    EXPECT_EQ(json::read_u32(items[2]).error().message, "invalid type: floating point `30.5`, expected u32");
    // 4294967295 is the largest u32, so the integer one above it is refused while the largest
    // itself is read back.
    EXPECT_EQ(json::read_u32(items[3]).error().message, "invalid value: integer `4294967296`, expected u32");
    EXPECT_EQ(*json::read_u32(items[4]), 4294967295u);
    EXPECT_EQ(json::read_string(items[5]).error().message, "invalid type: boolean `true`, expected a string");
}

TEST(Json, NumbersHaveCanonicalText) {
    // A whole double keeps ".0" so it reads back as floating point, and exponents carry no plus
    // sign or padding, as in 1e300.
    EXPECT_EQ(json::format_double(1.0), "1.0");
    EXPECT_EQ(json::format_double(1.5), "1.5");
    EXPECT_EQ(json::format_double(0.1), "0.1");
    EXPECT_EQ(json::format_double(-2.5e-8), "-2.5e-8");
    EXPECT_EQ(json::format_double(1e300), "1e300");
    // Single precision widened through its shortest text.
    EXPECT_EQ(json::write_compact(json::Value(json::widen_float(0.95f))), "0.95");
    EXPECT_EQ(json::write_compact(json::Value(json::widen_float(1.0f))), "1.0");
}

TEST(Json, OrderedDocumentKeepsInsertionOrder) {
    // Unlike Value, whose keys print in byte order, Ordered writes members in the order they were
    // first assigned.
    json::Ordered o = json::Ordered::object();
    o["count"] = 1;
    o["activeSessions"] = 0;
    o["lastDocumentedAt"] = nullptr;
    EXPECT_EQ(json::write_compact(o), R"({"count":1,"activeSessions":0,"lastDocumentedAt":null})");
}

} // namespace
