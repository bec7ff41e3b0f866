#pragma once

#include <cstdint>
#include <memory>

namespace selvane {

class IPlatformWindow;

// Puts a finished frame (32-bit pixels, 0xAARRGGBB words, top-down) into the
// window at the window's client size. The frame already has the client's
// size: all scaling into the window is the display's own layout, so the
// presenter adds none.
class IFramePresenter {
public:
    virtual ~IFramePresenter() = default;
    virtual void present(const std::uint32_t* pixels, int width, int height, int pitch) = 0;
};

// The presenter for the window's back-end: a streaming texture on a desktop
// window, nothing on a headless one.
std::unique_ptr<IFramePresenter> createFramePresenter(IPlatformWindow& window);

// Presents nothing (headless runs, tests, benchmarks).
class CNullFramePresenter : public IFramePresenter {
public:
    void present(const std::uint32_t*, int, int, int) override {}
};

}  // namespace selvane
