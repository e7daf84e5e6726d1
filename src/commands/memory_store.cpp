#include "commands.hpp"

namespace bramm {

Result<std::vector<MemoryFragment>> get_memory_fragments(const std::string&) {
    return fail("get_memory_fragments: not built yet");
}

Result<std::string> read_fragment(const std::string&, const std::string&) {
    return fail("read_fragment: not built yet");
}

} // namespace bramm
