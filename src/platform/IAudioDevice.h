#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "platform/AudioVoice.h"

namespace selvane {

// The sound card as the sound players see it: a place to hang voices (one
// PCM buffer each) that the device's own mixer plays at their cursors. The
// SDL back-end mixes on SDL's audio thread; the headless back-end consumes
// sound in step with the engine clock, so a run on the virtual clock sees
// every sound start and end at the same frame every time.
class IAudioDevice {
public:
    virtual ~IAudioDevice() = default;

    // A new voice of that format and buffer size, already attached to the
    // mixer (silent until played). Null when the format cannot be played.
    virtual std::shared_ptr<CAudioVoice> createVoice(const AudioFormat& format, std::uint32_t bytes) = 0;
    // Detaches the voice; once this returns the mixer no longer touches it.
    virtual void removeVoice(const std::shared_ptr<CAudioVoice>& voice) = 0;

    // Called by the frame update with the engine clock before the players
    // look at their cursors: the headless device advances every voice by the
    // time since the last call, a real device checks it is still there (and
    // goes on headless when it was unplugged).
    virtual void pump(std::uint32_t now) = 0;

    // Held while a player stops or restarts a voice, so that no mix of the
    // voice is in progress meanwhile (SDL's device lock; nothing headless).
    virtual void lock() {}
    virtual void unlock() {}

    // Output frames per second of the mixer.
    virtual int outputRate() const = 0;
    // False for the headless device (and for a real one after it was lost).
    virtual bool isAudible() const = 0;
};

struct AudioDeviceOptions {
    bool headless = false;
    int rate = 44100;
    // Told when the sound card cannot be opened or goes away.
    std::function<void(std::string_view)> log;
};

// The SDL device, or the headless one when asked or when there is no sound
// card (with a log line).
std::unique_ptr<IAudioDevice> createAudioDevice(const AudioDeviceOptions& options);

}  // namespace selvane
