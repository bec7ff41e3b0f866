#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "display/CDisplayObject.h"
#include "display/FrameClock.h"

namespace selvane {

// A frame animation: a timeline of display objects (image layers), each shown
// from its key (milliseconds after the cycle's start) until the next key. An
// empty entry is the end marker: the cycle starts again from key 0 while
// loops remain. The animation starts the first time it is updated or drawn,
// so one prepared on the back page starts when it is shown.
class CAnimationLayer : public CDisplayObject {
public:
    using Frames = std::map<int, std::shared_ptr<IDisplayObject>>;

    explicit CAnimationLayer(std::shared_ptr<const FrameClock> clock);

    std::shared_ptr<IDisplayObject> clone(bool copyState) const override;
    // The size of the first frame.
    float getWidth() const override;
    float getHeight() const override;
    float getRight() const override;
    float getBottom() const override;
    // Advances first, so that a frame change alone marks the animation as
    // changed and a power-saving screen redraws.
    std::uint32_t getDirtyFlags() const override;

    void setFirstFrame(std::shared_ptr<IDisplayObject> frame);
    // Key 0 belongs to the first frame and is ignored here; a null frame
    // makes the key the end marker.
    void setFrame(std::shared_ptr<IDisplayObject> frame, int time);
    bool hasNextFrame() const;
    // Further cycles after the first; −1 loops for ever.
    void setLoopCount(int loops) { m_loops = loops; }
    const Frames& getFrames() const { return m_frames; }
    int getCurrentKey() const { return m_currentKey; }
    // Moves the current frame to the engine clock's time.
    void advance();

protected:
    void processEvents(const CMatrix2D& world, float alpha, std::uint32_t dirty) override;
    void render(const CMatrix2D& world, float alpha, std::uint32_t dirty) override;

private:
    IDisplayObject* currentFrame() const;
    IDisplayObject* firstFrame() const;

    std::shared_ptr<const FrameClock> m_clock;
    Frames m_frames;
    bool m_started = false;
    std::uint32_t m_startTime = 0;
    int m_currentKey = 0;
    int m_loops = -1;
};

}  // namespace selvane
