#include "icon_art.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace bramm::config {

namespace {

struct Rgba {
    double r, g, b, a;
};

// Paints `top` over `bottom` (straight alpha).
Rgba over(Rgba top, Rgba bottom) {
    double a = top.a + bottom.a * (1 - top.a);
    if (a <= 0) return {0, 0, 0, 0};
    auto mix = [&](double t, double b) { return (t * top.a + b * bottom.a * (1 - top.a)) / a; };
    return {mix(top.r, bottom.r), mix(top.g, bottom.g), mix(top.b, bottom.b), a};
}

// Coverage of a shape from its signed distance (negative inside), one pixel of smoothing.
double coverage(double distance, double pixel) {
    return std::clamp(0.5 - distance / pixel, 0.0, 1.0);
}

double rounded_box(double x, double y, double half, double radius) {
    double qx = std::abs(x) - half + radius, qy = std::abs(y) - half + radius;
    double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
    return outside + std::min(std::max(qx, qy), 0.0) - radius;
}

} // namespace

std::vector<std::uint8_t> draw_icon(int size) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(size) * size * 4);
    const double pixel = 2.0 / size; // drawing space is [-1, 1] on both axes
    const double pi = std::numbers::pi;
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            double x = (px + 0.5) * pixel - 1, y = (py + 0.5) * pixel - 1;
            Rgba c{0, 0, 0, 0};

            // Tile: a violet vertical gradient.
            double t = (y + 1) / 2;
            Rgba tile{0.36 - 0.14 * t, 0.29 - 0.12 * t, 0.84 - 0.30 * t,
                      coverage(rounded_box(x, y, 0.94, 0.30), pixel)};
            c = over(tile, c);

            // Gauge: a thick ring open at the bottom (a 270 degree arc).
            double cx = x, cy = y + 0.06;
            double r = std::hypot(cx, cy);
            double angle = std::atan2(cx, -cy); // 0 at the top, +-pi at the bottom
            double ring = std::abs(r - 0.56) - 0.13;
            double gap = std::abs(angle) - 0.75 * pi; // positive inside the open quarter
            double arc = std::max(ring, gap * r);
            c = over(Rgba{0.97, 0.97, 1.0, coverage(arc, pixel)}, c);

            // Needle and hub: amber.
            double na = -0.25 * pi; // pointing up-right
            double dx = std::sin(na), dy = -std::cos(na);
            double along = std::clamp(cx * dx + cy * dy, 0.0, 0.48);
            double needle = std::hypot(cx - along * dx, cy - along * dy) - 0.07;
            double hub = r - 0.16;
            c = over(Rgba{1.0, 0.72, 0.20, coverage(std::min(needle, hub), pixel)}, c);

            std::size_t i = (static_cast<std::size_t>(py) * size + px) * 4;
            out[i + 0] = static_cast<std::uint8_t>(std::lround(c.r * 255));
            out[i + 1] = static_cast<std::uint8_t>(std::lround(c.g * 255));
            out[i + 2] = static_cast<std::uint8_t>(std::lround(c.b * 255));
            out[i + 3] = static_cast<std::uint8_t>(std::lround(c.a * 255));
        }
    }
    return out;
}

} // namespace bramm::config
