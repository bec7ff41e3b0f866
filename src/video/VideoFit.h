#pragma once

namespace selvane {

// Where a full-window video goes in a client area of W × H: its own aspect
// kept, the whole width or the whole height filled, centred; the rest of the
// area is the black border.
struct VideoRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const VideoRect&) const = default;
};

// An empty video or area gives an empty rectangle.
VideoRect fitVideo(int videoWidth, int videoHeight, int areaWidth, int areaHeight);

}  // namespace selvane
