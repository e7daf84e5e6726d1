#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "records.hpp"

namespace bramm::turn_counters {

// How long after its last change a counter file still counts as a running session.
inline constexpr std::chrono::seconds max_age{300};

// True for "turn-count" and every name that begins with "turn-count-" (byte-exact).
bool is_counter_name(std::string_view name);

// A counter's content: optional "+" and decimal digits up to 4294967295 after trimming white
// space; anything else reads as 0.
std::uint32_t parse_count(std::string_view text);

// The turn-count summary of `session_env` as seen at `now`: counters changed at most
// `max_age` before `now` (or later than `now`), plus the last documentation stamp.
TurnCountInfo summarise(const std::filesystem::path& session_env,
                        std::chrono::system_clock::time_point now);

} // namespace bramm::turn_counters
