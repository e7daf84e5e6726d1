/*
 * Reads the session trend history from session-env/trend.json under the data folder and turns it
 * into TrendPoints. When the file cannot be stat'ed the result is an empty list; otherwise the
 * text is parsed into a node tree whose root must be an array. Each element goes through
 * read_point, which accepts an object or a two-item pair, and the first bad element fails the
 * whole read with a message located in the text.
 */
#include <sys/stat.h>

#include "commands.hpp"
#include "helpers.hpp"

namespace bramm {

namespace {

using json::Fault;
using json::Node;

// One element: an object with `timestamp` and `count` (other keys ignored), or the pair
// [timestamp, count].
std::expected<TrendPoint, Fault> read_point(const Node& node) {
    TrendPoint point;
    // The pair form needs exactly two items in the order timestamp then count: ["t", 5] gives
    // timestamp "t" and count 5, and three items fail with invalid_length.
    if (node.kind == Node::Kind::Array) {
        if (node.items.size() != 2)
            return std::unexpected(json::invalid_length(
                node.items.size(), "struct TrendPoint with 2 elements", node.end));
        auto timestamp = json::read_string(node.items[0]);
        if (!timestamp)
            return std::unexpected(timestamp.error());
        auto count = json::read_u32(node.items[1]);
        if (!count)
            return std::unexpected(count.error());
        return TrendPoint{std::move(*timestamp), *count};
    }
    if (node.kind != Node::Kind::Object)
        return std::unexpected(json::invalid_type(node, "struct TrendPoint"));

    bool has_timestamp = false;
    bool has_count = false;
    // The member fault, if any, stops the read before the missing-field checks, so a bad count is
    // reported ahead of a missing timestamp.
    auto fault = json::for_each_member(
        node, {"timestamp", "count"},
        [&](std::string_view name, const Node& value) -> std::optional<Fault> {
            if (name == "timestamp") {
                auto text = json::read_string(value);
                if (!text)
                    return text.error();
                point.timestamp = std::move(*text);
                has_timestamp = true;
            } else {
                auto count = json::read_u32(value);
                if (!count)
                    return count.error();
                point.count = *count;
                has_count = true;
            }
            return std::nullopt;
        });
    if (fault)
        return std::unexpected(*fault);
    if (!has_timestamp)
        return std::unexpected(json::missing_field("timestamp", node.end));
    if (!has_count)
        return std::unexpected(json::missing_field("count", node.end));
    return point;
}

} // namespace

Result<std::vector<TrendPoint>> get_session_trend() {
    auto data_dir = resolve_data_dir();
    if (!data_dir)
        return fail("get_session_trend: " + data_dir.error());
    const fs::path path = *data_dir / "session-env" / "trend.json";

    // No history yet is the normal state before the hook scripts have written one.
    struct stat st {};
    // Any stat failure, not only a missing file, gives an empty history.
    if (::stat(path.c_str(), &st) != 0)
        return std::vector<TrendPoint>{};

    auto text = read_text_file(path);
    if (!text)
        return fail("get_session_trend: failed to read trend.json: " + text.error().message);

    auto doc = json::Document::parse(*text);
    if (!doc)
        return fail("get_session_trend: failed to parse trend.json: " + doc.error());
    const Node& root = doc->root();
    // The root fault is located in the text like the element faults below.
    if (root.kind != Node::Kind::Array)
        return fail("get_session_trend: failed to parse trend.json: " +
                    doc->locate(json::invalid_type(root, "a sequence")));

    std::vector<TrendPoint> points;
    points.reserve(root.items.size());
    for (const Node& item : root.items) {
        auto point = read_point(item);
        if (!point)
            return fail("get_session_trend: failed to parse trend.json: " +
                        doc->locate(point.error()));
        points.push_back(std::move(*point));
    }
    return points;
}

} // namespace bramm
