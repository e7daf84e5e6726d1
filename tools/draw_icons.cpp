// Writes the application's icon at one size as raw RGBA bytes on standard output, for
// tools/make-icons.sh to turn into the PNG and ICO files under icons/.
//   bramm-draw-icon SIZE
#include <cstdio>
#include <cstdlib>

#include "config/icon_art.hpp"

int main(int argc, char** argv) {
    int size = argc == 2 ? std::atoi(argv[1]) : 0;
    if (size <= 0 || size > 4096) {
        std::fprintf(stderr, "usage: bramm-draw-icon SIZE\n");
        return 2;
    }
    auto pixels = bramm::config::draw_icon(size);
    return std::fwrite(pixels.data(), 1, pixels.size(), stdout) == pixels.size() ? 0 : 1;
}
