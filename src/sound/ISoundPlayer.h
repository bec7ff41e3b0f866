#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "sound/ISound.h"

namespace selvane {

// Sends one source to the sound device, as one static buffer or streamed
// through a ring of two halves refilled from the frame update.
class ISoundPlayer {
public:
    using Callback = std::function<void()>;

    virtual ~ISoundPlayer() = default;
    // Buffer: half length in ms, 0 for two seconds, −1 for the whole sound in
    // one buffer. True on failure.
    virtual bool open(std::shared_ptr<ISound> sound, int bufferMs) = 0;
    virtual void close() = 0;
    // Refills the ring and detects the end; once per frame.
    virtual void update() = 0;
    // From the beginning; true on failure. Playing already: nothing changes.
    virtual bool play(bool loop) = 0;
    virtual void stop() = 0;
    // 0 stopped, 1 playing once, 2 looping.
    virtual int getState() const = 0;
    virtual std::uint32_t getStartTime() const = 0;
    virtual int getVolume() const = 0;
    virtual int getPan() const = 0;
    virtual Callback getOnFinish() const = 0;
    // Linear gain in thousandths, 0 … 1000.
    virtual void setVolume(int volume) = 0;
    // −1000 (left) … 1000 (right).
    virtual void setPan(int pan) = 0;
    // Called once when the sound reaches its end by itself.
    virtual void setOnFinish(Callback callback) = 0;
    virtual void clearOnFinish() = 0;
};

class ISoundPlayerFactory {
public:
    virtual ~ISoundPlayerFactory() = default;
    virtual std::shared_ptr<ISoundPlayer> create() = 0;
};

}  // namespace selvane
