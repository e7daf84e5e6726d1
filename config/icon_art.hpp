#pragma once

#include <cstdint>
#include <vector>

namespace bramm::config {

// Draws the application's icon (a gauge on a rounded violet tile) at `size` x `size` pixels as
// straight (non-premultiplied) RGBA bytes. The same drawing serves the window and tray icons
// and the packaged PNGs under icons/.
std::vector<std::uint8_t> draw_icon(int size);

} // namespace bramm::config
