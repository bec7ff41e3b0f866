#pragma once

namespace selvane {

class IGraphicsRenderer;

// A picture that takes the whole window while it shows (the full-window
// video): the display composes nothing else meanwhile.
class IFullWindowPicture {
public:
    virtual ~IFullWindowPicture() = default;
    // Brings the picture to the engine clock; false once it no longer shows.
    virtual bool updatePicture() = 0;
    // Draws into the screen, already cleared to black, of W × H pixels.
    virtual void drawPicture(IGraphicsRenderer& renderer, int width, int height) = 0;
};

}  // namespace selvane
