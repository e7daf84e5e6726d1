#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "result.hpp"

namespace bramm::json {

// Generic document: objects keep their keys sorted in byte order (a repeated key keeps its last
// value). Used for tolerant reading and for read-modify-write of files.
using Value = nlohmann::json;

// Bridge document: objects keep the order in which fields were inserted, so records are written
// in their declaration order.
using Ordered = nlohmann::ordered_json;

// Deepest nesting of arrays and objects any reader accepts.
inline constexpr std::size_t max_depth = 128;

// How deep arrays and objects nest in `value`: 0 for a scalar, 1 for `[]` or `{"a":1}`, 2 for
// `[[]]`. A document deeper than max_depth cannot be read back.
std::size_t nesting_depth(const Value& value);

// Parses one JSON value (white space around it allowed, nothing else). On failure the text names
// the fault and ends with " at line L column C", e.g. "EOF while parsing a value at line 1 column 0".
Result<Value> parse(std::string_view text);

// File output form: two-space indent, keys in byte order, `[]`/`{}` for empty containers,
// canonical numbers, only `"` `\` and control characters escaped, no final newline.
std::string write_pretty(const Value& value);

// Compact bridge form (no white space); object members in the document's own order.
std::string write_compact(const Ordered& value);
std::string write_compact(const Value& value);

// Shortest text that reads back as the same double ("1.5", "1.0", "1e300").
std::string format_double(double value);

// A double holding the shortest decimal that reads back as `value` in single precision, so that
// 0.95f is written as 0.95 rather than 0.949999988079071.
double widen_float(float value);

// The reader's description of a generic value, as mismatch texts name it: `string "x"`,
// `integer `5``, `floating point `30.5``, `boolean `true``, `null`, `sequence`, `map`.
std::string describe(const Value& value);

// ---------------------------------------------------------------------------------------------
// Strict reading: a parsed tree that keeps every member (repeats included) and where each value
// ended in the text, so typed readers can refuse repeats and report positions.

struct Member;

struct Node {
    enum class Kind { Null, Bool, Negative, Unsigned, Float, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    std::int64_t negative = 0;   // Kind::Negative
    std::uint64_t unsigned_ = 0; // Kind::Unsigned
    double number = 0;           // Kind::Float
    std::string text;            // Kind::String; for numbers their text as written
    std::vector<Node> items;     // Kind::Array
    std::vector<Member> members; // Kind::Object, in file order
    std::size_t end = 0;         // byte offset just after the value

    // The reader's description of this value: `string "x"`, `integer `5``, `map`, ...
    std::string describe() const;
};

// One object member of a strict tree (repeats are kept as separate members).
struct Member {
    std::string name;
    Node value;
};

// A fault found by a typed reader, at a byte offset of the text.
struct Fault {
    std::string message;
    std::size_t offset = 0;
};

// A parsed text together with what is needed to turn offsets into line and column.
class Document {
  public:
    // Parses strictly (depth limit, nothing after the value). Errors carry line and column.
    static Result<Document> parse(std::string_view text);

    const Node& root() const { return m_root; }
    // "<message> at line L column C" for a fault of a typed reader.
    std::string locate(const Fault& fault) const;

  private:
    std::string m_text;
    Node m_root;
};

// Converts a strict tree to a generic document (last repeat wins).
Value to_value(const Node& node);

// Helpers for typed readers. Each returns the fault a reader reports for a mismatch.
Fault invalid_type(const Node& found, std::string_view expected);
Fault invalid_value(const Node& found, std::string_view expected);
Fault missing_field(std::string_view field, std::size_t offset);
Fault duplicate_field(std::string_view field, std::size_t offset);
Fault invalid_length(std::size_t length, std::string_view expected, std::size_t offset);

// Typed leaf readers: the value or the reader's fault (`expected` kinds as a reader names them).
std::expected<std::string, Fault> read_string(const Node& node);
std::expected<bool, Fault> read_bool(const Node& node);
std::expected<std::uint32_t, Fault> read_u32(const Node& node);
std::expected<std::uint64_t, Fault> read_u64(const Node& node);
std::expected<double, Fault> read_f64(const Node& node);
std::expected<float, Fault> read_f32(const Node& node);

// Reads an object's members by name: calls `take(name, value)` for every member in file order;
// `take` answers false for names the record does not know (skipped). A known name given twice is
// a duplicate-field fault.
template <class Take>
std::optional<Fault> for_each_member(const Node& object, std::initializer_list<std::string_view> known,
                                     Take&& take) {
    std::vector<std::string_view> seen;
    for (const auto& [name, value] : object.members) {
        bool is_known = false;
        for (auto k : known) {
            if (k == name) {
                is_known = true;
                break;
            }
        }
        if (!is_known) continue;
        for (auto s : seen) {
            if (s == name) return duplicate_field(name, value.end);
        }
        seen.push_back(name);
        if (auto fault = take(name, value)) return fault;
    }
    return std::nullopt;
}

} // namespace bramm::json
