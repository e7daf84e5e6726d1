/*
 * Parses JSON text through the library's SAX interface, producing either a generic Value or a
 * strict Node tree, and writes values back as text. Both parsers read through TrackingIterator,
 * whose shared furthest pointer gives the byte offset. That offset is used for node end positions
 * and error locations. SaxBase keeps the container stack that enforces max_depth and gives context
 * to error texts. The writer formats by hand, fixing indentation, escaping and number text. The
 * rest converts trees, describes values for mismatch messages and provides typed leaf readers
 * whose Faults carry offsets.
 */
#include "json.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <system_error>

namespace bramm::json {

namespace {

// A forward iterator over the text that records how far the parser has read, so that SAX
// callbacks and errors know their byte offset.
struct TrackingIterator {
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    // at is this copy's position. furthest points to the caller's variable, shared by every copy
    // the library makes, which holds the furthest position reached.
    const char* at = nullptr;
    const char** furthest = nullptr;

    reference operator*() const { return *at; }
    TrackingIterator& operator++() {
        ++at;
        // The record only grows, so a stale copy advanced later cannot move it backwards.
        if (at > *furthest) *furthest = at;
        return *this;
    }
    TrackingIterator operator++(int) {
        auto copy = *this;
        ++*this;
        return copy;
    }
    // Equality compares positions only; the shared pointer plays no part.
    bool operator==(const TrackingIterator& other) const { return at == other.at; }
    bool operator!=(const TrackingIterator& other) const { return at != other.at; }
};

// Turns the parser's own diagnosis into the short texts users see.
std::string describe_syntax_error(const std::string& what, bool in_container, bool in_object) {
    // Matching is by substrings of the library's message, so the order of the checks matters.
    // "expected end of input" is also a substring of "unexpected end of input", so the EOF branch
    // must be tested first.
    auto has = [&](std::string_view needle) { return what.find(needle) != std::string::npos; };
    if (has("missing closing quote")) return "EOF while parsing a string";
    if (has("unexpected end of input")) {
        if (has("parsing value")) return "EOF while parsing a value";
        if (has("parsing object")) return "EOF while parsing an object";
        if (has("parsing array")) return "EOF while parsing a list";
        // When the message names no container, the innermost open container on the stack decides;
        // outside any container it is a value.
        if (!in_container) return "EOF while parsing a value";
        return in_object ? "EOF while parsing an object" : "EOF while parsing a list";
    }
    if (has("expected end of input")) return "trailing characters";
    if (has("ill-formed UTF-8") || has("invalid BOM")) return "invalid unicode code point";
    if (has("control character")) return "control character (\\u0000-\\u001F) found while parsing a string";
    if (has("surrogate")) return "lone leading surrogate in hex escape";
    if (has("escape") || has("'\\u'")) return "invalid escape";
    if (has("overflow")) return "number out of range";
    if (has("invalid number") || has("expected digit")) return "invalid number";
    if (has("parsing object key")) return "key must be a string";
    if (has("parsing object separator")) return "expected `:`";
    if (has("expected ']'")) return "expected `,` or `]`";
    if (has("expected '}'")) return "expected `,` or `}`";
    return "expected value";
}

std::string locate_offset(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    std::size_t line = 1;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    }
    return " at line " + std::to_string(line) + " column " + std::to_string(offset - line_start);
}

// Shared SAX plumbing: depth limit, container stack, error text.
template <class Derived> class SaxBase {
  public:
    SaxBase(std::string_view text, const char** furthest) : m_text(text), m_furthest(furthest) {}

    // This is how far reading has got, not where the current token began.
    std::size_t offset() const { return static_cast<std::size_t>(*m_furthest - m_text.data()); }

    bool enter(bool object) {
        // The stack holds one entry per open container, true for objects. With max_depth 128, the
        // 129th nested level is refused, which aborts the parse.
        m_stack.push_back(object);
        if (m_stack.size() > max_depth) {
            m_error = "recursion limit exceeded" + locate_offset(m_text, offset());
            return false;
        }
        return true;
    }
    void leave() { m_stack.pop_back(); }

    // The library calls this on a syntax error. The stack top tells whether the fault lies inside
    // an object or a list.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) {
        bool in_container = !m_stack.empty();
        bool in_object = in_container && m_stack.back();
        m_error = describe_syntax_error(ex.what(), in_container, in_object) +
                  locate_offset(m_text, offset());
        return false;
    }

    const std::string& error() const { return m_error; }

  protected:
    std::string_view m_text;
    const char** m_furthest;
    std::vector<bool> m_stack;
    std::string m_error;
};

// Builds a generic document, refusing nesting deeper than the limit.
class ValueSax : public SaxBase<ValueSax> {
  public:
    // The library's DOM builder, with exceptions off, does the actual building; this class only
    // adds depth tracking around containers.
    ValueSax(std::string_view text, const char** furthest, Value& out)
        : SaxBase(text, furthest), m_dom(out, false) {}

    bool null() { return m_dom.null(); }
    bool boolean(bool v) { return m_dom.boolean(v); }
    bool number_integer(Value::number_integer_t v) { return m_dom.number_integer(v); }
    bool number_unsigned(Value::number_unsigned_t v) { return m_dom.number_unsigned(v); }
    bool number_float(Value::number_float_t v, const std::string& s) { return m_dom.number_float(v, s); }
    bool string(std::string& v) { return m_dom.string(v); }
    bool binary(Value::binary_t& v) { return m_dom.binary(v); }
    // enter runs first, so a container that is too deep never reaches the builder.
    bool start_object(std::size_t n) { return enter(true) && m_dom.start_object(n); }
    bool key(std::string& k) { return m_dom.key(k); }
    bool end_object() {
        leave();
        return m_dom.end_object();
    }
    bool start_array(std::size_t n) { return enter(false) && m_dom.start_array(n); }
    bool end_array() {
        leave();
        return m_dom.end_array();
    }

  private:
    nlohmann::detail::json_sax_dom_parser<Value> m_dom;
};

// Builds a strict tree that keeps repeated members and where each value ended.
class NodeSax : public SaxBase<NodeSax> {
  public:
    NodeSax(std::string_view text, const char** furthest, Node& root)
        : SaxBase(text, furthest), m_root(root) {}

    // A default Node has kind Null.
    bool null() { return add(Node{}); }
    bool boolean(bool v) {
        Node n;
        n.kind = Node::Kind::Bool;
        n.boolean = v;
        return add(std::move(n));
    }
    // The text is rebuilt from the value rather than kept from the input, so a "-0" literal
    // arriving here is stored as "0".
    bool number_integer(std::int64_t v) {
        Node n;
        n.kind = Node::Kind::Negative;
        n.negative = v;
        n.text = std::to_string(v);
        return add(std::move(n));
    }
    bool number_unsigned(std::uint64_t v) {
        Node n;
        n.kind = Node::Kind::Unsigned;
        n.unsigned_ = v;
        n.text = std::to_string(v);
        return add(std::move(n));
    }
    // Floats keep the library's token string as their text.
    bool number_float(double v, const std::string& s) {
        Node n;
        n.kind = Node::Kind::Float;
        n.number = v;
        n.text = s;
        return add(std::move(n));
    }
    bool string(std::string& v) {
        Node n;
        n.kind = Node::Kind::String;
        n.text = std::move(v);
        return add(std::move(n));
    }
    // Returning false aborts the parse if a binary value is ever reported.
    bool binary(nlohmann::json::binary_t&) { return false; }
    bool start_object(std::size_t) {
        if (!enter(true)) return false;
        Node n;
        n.kind = Node::Kind::Object;
        return open(std::move(n));
    }
    bool key(std::string& k) {
        // The library reports a key and its value as separate events, so the key waits here until
        // place() stores the value under it.
        m_key = std::move(k);
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) {
        if (!enter(false)) return false;
        Node n;
        n.kind = Node::Kind::Array;
        return open(std::move(n));
    }
    bool end_array() { return close(); }

  private:
    // Stores a node as the root when nothing is open, appends it to an open array, or adds it as a
    // member under the pending key. Returns the stored node's address.
    Node* place(Node&& n) {
        if (m_open.empty()) {
            m_root = std::move(n);
            return &m_root;
        }
        Node& parent = *m_open.back();
        if (parent.kind == Node::Kind::Array) {
            // Pointers in m_open stay valid because only the innermost open container's vector
            // grows. The vector holding that container does not change until it closes.
            parent.items.push_back(std::move(n));
            return &parent.items.back();
        }
        parent.members.push_back(Member{std::move(m_key), std::move(n)});
        return &parent.members.back().value;
    }
    bool add(Node&& n) {
        // Scalars get their end offset here; containers get theirs in close().
        n.end = offset();
        place(std::move(n));
        return true;
    }
    bool open(Node&& n) {
        // Containers go on m_open so the values that follow nest inside them.
        m_open.push_back(place(std::move(n)));
        return true;
    }
    bool close() {
        leave();
        // The end offset is taken at the closing bracket, after all children.
        m_open.back()->end = offset();
        m_open.pop_back();
        return true;
    }

    Node& m_root;
    std::vector<Node*> m_open;
    std::string m_key;
};

template <class Sax> bool run_sax(std::string_view text, Sax& sax, const char** furthest) {
    TrackingIterator first{text.data(), furthest};
    TrackingIterator last{text.data() + text.size(), furthest};
    // Strict mode makes any text after the value an error, and the final false leaves comments as
    // syntax errors.
    return Value::sax_parse(first, last, &sax, nlohmann::detail::input_format_t::json, true, false);
}

void escape_into(std::string& out, std::string_view s) {
    out.push_back('"');
    for (unsigned char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                static const char hex[] = "0123456789abcdef";
                out += "\\u00";
                out.push_back(hex[c >> 4]);
                out.push_back(hex[c & 0xF]);
            } else {
                out.push_back(static_cast<char>(c));
            }
        }
    }
    out.push_back('"');
}

// A negative indent selects the compact form: no newlines and ":" with no space. level counts
// nesting, so with indent 2 a child at level 2 starts a new line with 4 spaces.
template <class J> void write_into(std::string& out, const J& v, int indent, int level) {
    auto newline = [&](int lvl) {
        if (indent < 0) return;
        out.push_back('\n');
        out.append(static_cast<std::size_t>(indent * lvl), ' ');
    };
    switch (v.type()) {
    case nlohmann::json::value_t::null:
    case nlohmann::json::value_t::discarded: out += "null"; break;
    case nlohmann::json::value_t::boolean: out += v.template get<bool>() ? "true" : "false"; break;
    case nlohmann::json::value_t::number_integer: out += std::to_string(v.template get<std::int64_t>()); break;
    case nlohmann::json::value_t::number_unsigned:
        out += std::to_string(v.template get<std::uint64_t>());
        break;
    case nlohmann::json::value_t::number_float: {
        double d = v.template get<double>();
        // Infinity and NaN have no JSON spelling, so they are written as null.
        out += std::isfinite(d) ? format_double(d) : "null";
        break;
    }
    case nlohmann::json::value_t::string: escape_into(out, v.template get_ref<const std::string&>()); break;
    case nlohmann::json::value_t::binary: out += "null"; break;
    case nlohmann::json::value_t::array: {
        // Empty containers skip the newline logic and print as [] or {} on one line.
        if (v.empty()) {
            out += "[]";
            break;
        }
        out.push_back('[');
        bool first = true;
        for (const auto& item : v) {
            if (!first) out.push_back(',');
            first = false;
            newline(level + 1);
            write_into(out, item, indent, level + 1);
        }
        newline(level);
        out.push_back(']');
        break;
    }
    case nlohmann::json::value_t::object: {
        if (v.empty()) {
            out += "{}";
            break;
        }
        out.push_back('{');
        bool first = true;
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (!first) out.push_back(',');
            first = false;
            newline(level + 1);
            escape_into(out, it.key());
            out += indent < 0 ? ":" : ": ";
            write_into(out, it.value(), indent, level + 1);
        }
        newline(level);
        out.push_back('}');
        break;
    }
    }
}

} // namespace

std::size_t nesting_depth(const Value& value) {
    // Scalars, strings included, count 0 and each enclosing container adds one, so {"a":[1]} gives
    // 2.
    if (!value.is_structured()) return 0;
    std::size_t deepest = 0;
    for (const auto& item : value) deepest = std::max(deepest, nesting_depth(item));
    return deepest + 1;
}

Result<Value> parse(std::string_view text) {
    const char* furthest = text.data();
    Value out;
    ValueSax sax(text, &furthest, out);
    // On failure the partly built Value is dropped and only the error text is returned.
    if (!run_sax(text, sax, &furthest)) return fail(sax.error());
    return out;
}

Result<Document> Document::parse(std::string_view text) {
    Document doc;
    // The Document keeps its own copy of the text, so node offsets and later locate() calls refer
    // to the same bytes. NodeSax writes straight into doc.m_root.
    doc.m_text.assign(text);
    std::string_view view = doc.m_text;
    const char* furthest = view.data();
    NodeSax sax(view, &furthest, doc.m_root);
    if (!run_sax(view, sax, &furthest)) return fail(sax.error());
    return doc;
}

std::string Document::locate(const Fault& fault) const {
    return fault.message + locate_offset(m_text, fault.offset);
}

std::string write_pretty(const Value& value) {
    std::string out;
    write_into(out, value, 2, 0);
    return out;
}

std::string write_compact(const Ordered& value) {
    std::string out;
    write_into(out, value, -1, 0);
    return out;
}

std::string write_compact(const Value& value) {
    std::string out;
    write_into(out, value, -1, 0);
    return out;
}

std::string format_double(double value) {
    char buf[64];
    // to_chars without a precision gives the shortest text that reads back as the same double.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    std::string s(buf, end);
    if (auto e = s.find('e'); e != std::string::npos) {
        // "1e+300" -> "1e300", "2.5e-08" -> "2.5e-8"
        std::size_t digits = e + 1;
        if (digits < s.size() && s[digits] == '+') s.erase(digits, 1);
        // Skipping a minus sign lets the loop strip leading exponent zeros while keeping at least
        // one digit, so "1e-05" becomes "1e-5".
        if (digits < s.size() && s[digits] == '-') ++digits;
        while (digits + 1 < s.size() && s[digits] == '0') s.erase(digits, 1);
    } else if (s.find('.') == std::string::npos && s.find_first_of("ni") == std::string::npos) {
        // A whole number such as 3 becomes "3.0" so it reads back as a float. Text containing 'n'
        // or 'i' ("nan", "inf") is left alone.
        s += ".0";
    }
    return s;
}

double widen_float(float value) {
    // Infinities and NaN are widened directly.
    if (!std::isfinite(value)) return static_cast<double>(value);
    char buf[64];
    // Printing the float's shortest decimal and reading it back as a double yields 0.95 rather
    // than the float's exact binary value.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    double out = 0;
    std::from_chars(buf, end, out);
    return out;
}

std::string Node::describe() const {
    switch (kind) {
    case Kind::Null: return "null";
    case Kind::Bool: return boolean ? "boolean `true`" : "boolean `false`";
    case Kind::Negative:
    // Both integer kinds show their stored text.
    case Kind::Unsigned: return "integer `" + text + "`";
    case Kind::Float: return "floating point `" + format_double(number) + "`";
    case Kind::String: {
        std::string out = "string ";
        escape_into(out, text);
        return out;
    }
    case Kind::Array: return "sequence";
    case Kind::Object: return "map";
    }
    // Reached only if kind holds a value outside the enumeration.
    return "value";
}

std::string describe(const Value& value) {
    switch (value.type()) {
    case Value::value_t::boolean: return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Value::value_t::number_integer: return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case Value::value_t::number_unsigned: return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case Value::value_t::number_float: return "floating point `" + format_double(value.get<double>()) + "`";
    case Value::value_t::string: {
        std::string out = "string ";
        escape_into(out, value.get_ref<const std::string&>());
        return out;
    }
    case Value::value_t::array: return "sequence";
    case Value::value_t::object: return "map";
    // Null falls here, along with the library's discarded and binary kinds.
    default: return "null";
    }
}

// Containers convert recursively. In objects, assigning by name makes a repeated member overwrite
// the earlier one, and the keys end up in byte order.
Value to_value(const Node& node) {
    switch (node.kind) {
    case Node::Kind::Null: return nullptr;
    case Node::Kind::Bool: return node.boolean;
    case Node::Kind::Negative: return node.negative;
    case Node::Kind::Unsigned: return node.unsigned_;
    case Node::Kind::Float: return node.number;
    case Node::Kind::String: return node.text;
    case Node::Kind::Array: {
        Value out = Value::array();
        for (const auto& item : node.items) out.push_back(to_value(item));
        return out;
    }
    case Node::Kind::Object: {
        Value out = Value::object();
        for (const auto& [name, value] : node.members) out[name] = to_value(value);
        return out;
    }
    }
    return nullptr;
}

Fault invalid_type(const Node& found, std::string_view expected) {
    // Type and value faults point at the end offset of the offending value.
    return {"invalid type: " + found.describe() + ", expected " + std::string(expected), found.end};
}

Fault invalid_value(const Node& found, std::string_view expected) {
    return {"invalid value: " + found.describe() + ", expected " + std::string(expected), found.end};
}

Fault missing_field(std::string_view field, std::size_t offset) {
    return {"missing field `" + std::string(field) + "`", offset};
}

Fault duplicate_field(std::string_view field, std::size_t offset) {
    return {"duplicate field `" + std::string(field) + "`", offset};
}

Fault invalid_length(std::size_t length, std::string_view expected, std::size_t offset) {
    return {"invalid length " + std::to_string(length) + ", expected " + std::string(expected), offset};
}

std::expected<std::string, Fault> read_string(const Node& node) {
    if (node.kind != Node::Kind::String) return std::unexpected(invalid_type(node, "a string"));
    return node.text;
}

std::expected<bool, Fault> read_bool(const Node& node) {
    if (node.kind != Node::Kind::Bool) return std::unexpected(invalid_type(node, "a boolean"));
    return node.boolean;
}

std::expected<std::uint64_t, Fault> read_u64(const Node& node) {
    if (node.kind == Node::Kind::Unsigned) return node.unsigned_;
    if (node.kind == Node::Kind::Negative) {
        // A "-0" literal arrives as Negative 0 and is accepted as 0. Any other negative is an
        // invalid value, while non-integers are an invalid type.
        if (node.negative == 0) return 0;
        return std::unexpected(invalid_value(node, "u64"));
    }
    return std::unexpected(invalid_type(node, "u64"));
}

std::expected<std::uint32_t, Fault> read_u32(const Node& node) {
    if (node.kind == Node::Kind::Unsigned) {
        // 4294967296 and above are refused as invalid values.
        if (node.unsigned_ > 0xFFFFFFFFull) return std::unexpected(invalid_value(node, "u32"));
        return static_cast<std::uint32_t>(node.unsigned_);
    }
    if (node.kind == Node::Kind::Negative) {
        if (node.negative == 0) return 0u;
        return std::unexpected(invalid_value(node, "u32"));
    }
    return std::unexpected(invalid_type(node, "u32"));
}

std::expected<double, Fault> read_f64(const Node& node) {
    switch (node.kind) {
    // Integers above 2^53 may round when converted to double.
    case Node::Kind::Unsigned: return static_cast<double>(node.unsigned_);
    case Node::Kind::Negative: return static_cast<double>(node.negative);
    case Node::Kind::Float: return node.number;
    default: return std::unexpected(invalid_type(node, "f64"));
    }
}

std::expected<float, Fault> read_f32(const Node& node) {
    auto wide = read_f64(node);
    // Any mismatch from read_f64 is reported again with "f32" as the expected kind.
    if (!wide) return std::unexpected(invalid_type(node, "f32"));
    // Beyond the single-precision range the value rounds to infinity, explicitly (a plain
    // conversion of an out-of-range double is undefined).
    double d = *wide;
    constexpr double max = std::numeric_limits<float>::max();
    if (d > max) return std::numeric_limits<float>::infinity();
    if (d < -max) return -std::numeric_limits<float>::infinity();
    // In-range values round to the nearest float; 1e39, being above the float maximum, became
    // infinity above.
    return static_cast<float>(d);
}

} // namespace bramm::json
