// The generic and the strict JSON readers agree on what is JSON, never crash, and the file
// output form reads back as the same document.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "commands/json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto generic = bramm::json::parse(text);
    auto strict = bramm::json::Document::parse(text);
    if (generic.has_value() != strict.has_value()) std::abort();
    if (!generic) {
        if (generic.error() != strict.error()) std::abort();
        return 0;
    }
    if (bramm::json::to_value(strict->root()) != *generic) std::abort();
    auto again = bramm::json::parse(bramm::json::write_pretty(*generic));
    if (!again || *again != *generic) std::abort();
    auto compact = bramm::json::parse(bramm::json::write_compact(*generic));
    if (!compact || *compact != *generic) std::abort();
    return 0;
}
