// Writes the demo game's pictures: a background and a few sprites, drawn
// from formulas so the demo ships no third-party art.
//   selvane-demo-images <folder>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "render/CPng.h"
#include "render/CSurface.h"

namespace {

using namespace selvane;
using Shade = std::function<std::uint32_t(double x, double y)>;  // x, y in 0..1

std::uint8_t channel(double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); }
std::uint32_t argb(double a, double r, double g, double b) {
    return std::uint32_t(channel(a)) << 24 | std::uint32_t(channel(r)) << 16 | std::uint32_t(channel(g)) << 8 | channel(b);
}

bool write(const std::string& folder, const std::string& name, int width, int height, int format, const Shade& shade) {
    CSurface surface;
    if (surface.create(width, height, format, 0)) return true;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* line = surface.getLine(y);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t value = shade((x + 0.5) / width, (y + 0.5) / height);
            // A grey plane keeps the blue byte.
            if (format == 0) line[x] = static_cast<std::uint8_t>(value);
            else reinterpret_cast<std::uint32_t*>(line)[x] = value;
        }
    }
    std::vector<std::uint8_t> png;
    if (CPng::save(surface, png, 9)) return true;
    const std::string path = folder + "/" + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return true;
    const bool failed = std::fwrite(png.data(), 1, png.size(), file) != png.size();
    return std::fclose(file) != 0 || failed;
}

// Dusk sky with a sun and two rows of hills.
std::uint32_t room(double x, double y) {
    double r = 0.16 + 0.75 * y, g = 0.12 + 0.35 * y, b = 0.35 + 0.2 * (1 - y);
    const double sun = std::hypot(x - 0.7, (y - 0.55) * 0.5625);
    if (sun < 0.08) r = 1.0, g = 0.85, b = 0.55;
    else if (sun < 0.2) {
        const double glow = (0.2 - sun) / 0.12 * 0.35;
        r += glow, g += glow * 0.7, b += glow * 0.3;
    }
    if (y > 0.62 + 0.06 * std::sin(x * 9.0 + 1.0)) r = 0.22, g = 0.18, b = 0.32;
    if (y > 0.72 + 0.05 * std::sin(x * 14.0)) r = 0.10, g = 0.10, b = 0.18;
    return argb(1, r, g, b);
}

// A soft glowing orb with straight alpha.
std::uint32_t orb(double x, double y) {
    const double d = std::hypot(x - 0.5, y - 0.5) * 2;
    const double a = d >= 1 ? 0 : std::pow(1 - d, 0.6);
    const double core = std::max(0.0, 1 - d * 2.5);
    return argb(a, 0.55 + 0.45 * core, 0.8 + 0.2 * core, 1.0);
}

// A five-pointed star.
std::uint32_t star(double x, double y) {
    const double dx = x - 0.5, dy = y - 0.52;
    const double angle = std::atan2(dy, dx), radius = std::hypot(dx, dy);
    const double edge = 0.28 + 0.17 * std::cos(5 * (angle + M_PI / 2));
    const double a = std::clamp((edge - radius) * 120, 0.0, 1.0);
    return argb(a, 1.0, 0.82 - radius, 0.25);
}

// A rounded card with a border, for a sprite that turns.
std::uint32_t card(double x, double y) {
    const double qx = std::max(std::fabs(x - 0.5) - 0.38, 0.0), qy = std::max(std::fabs(y - 0.5) - 0.38, 0.0);
    const double d = std::hypot(qx, qy) - 0.1;
    const double a = std::clamp(-d * 100, 0.0, 1.0);
    const bool border = d > -0.035;
    return border ? argb(a, 0.95, 0.95, 1.0) : argb(a, 0.85 - 0.4 * y, 0.3 + 0.3 * x, 0.45);
}

// A slider's track: a rounded groove.
std::uint32_t track(double x, double y) {
    const double qx = std::max(std::fabs(x - 0.5) * 12.5 - 6.0, 0.0), qy = std::fabs(y - 0.5) * 2;
    const double d = std::hypot(qx, qy);
    const double a = std::clamp((0.7 - d) * 8, 0.0, 1.0);
    return argb(a * 0.85, 0.15 + 0.1 * y, 0.12, 0.25 + 0.2 * x);
}

// A slider's knob: a lit disc.
std::uint32_t knob(double x, double y) {
    const double d = std::hypot(x - 0.5, y - 0.5) * 2;
    const double a = std::clamp((1 - d) * 12, 0.0, 1.0);
    const double light = std::max(0.0, 1 - std::hypot(x - 0.38, y - 0.35) * 2.2);
    return argb(a, 0.75 + 0.25 * light, 0.7 + 0.3 * light, 0.9);
}

// A transition rule: a wavy wipe from the top left corner; darker pixels
// show the next picture first.
std::uint32_t wipe(double x, double y) {
    const double v = 0.62 * x + 0.38 * y + 0.04 * std::sin(y * 31.0) + 0.03 * std::sin(x * 23.0);
    return channel(std::clamp((v - 0.02) / 1.0, 0.0, 1.0));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: selvane-demo-images <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    const bool failed = write(folder, "room.png", 1280, 720, 1, room) || write(folder, "orb.png", 128, 128, 2, orb) ||
                        write(folder, "star.png", 128, 128, 2, star) || write(folder, "card.png", 160, 200, 2, card) ||
                        write(folder, "track.png", 400, 32, 2, track) || write(folder, "knob.png", 32, 32, 2, knob) ||
                        write(folder, "wipe.png", 1280, 720, 0, wipe);
    if (failed) std::fprintf(stderr, "selvane-demo-images: cannot write the images into %s\n", folder.c_str());
    return failed ? 1 : 0;
}
