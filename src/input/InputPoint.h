#pragma once

namespace selvane {

// A mouse position in game coordinates (what layers and scripts use).
struct GamePoint {
    float x = 0;
    float y = 0;
    bool operator==(const GamePoint&) const = default;
};

// A mouse position in window client pixels.
struct ClientPoint {
    int x = 0;
    int y = 0;
    bool operator==(const ClientPoint&) const = default;
};

}  // namespace selvane
