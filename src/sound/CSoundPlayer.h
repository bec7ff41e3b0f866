#pragma once

#include <memory>
#include <vector>

#include "platform/AudioVoice.h"
#include "sound/ISoundPlayer.h"

namespace selvane {

class CSoundDevice;

// A player on one voice of the sound device. Streaming keeps two halves in
// the voice's ring: the frame update refills the half the cursor has left,
// and a sound that ran out is over once the tail count of silent halves has
// played. Everything runs on the frame thread; the device only moves the
// cursor.
class CSoundPlayer final : public ISoundPlayer {
public:
    class CSilence;

    explicit CSoundPlayer(std::shared_ptr<CSoundDevice> device);
    ~CSoundPlayer() override;

    bool open(std::shared_ptr<ISound> sound, int bufferMs) override;
    void close() override;
    void update() override;
    bool play(bool loop) override;
    void stop() override;
    int getState() const override { return m_state; }
    std::uint32_t getStartTime() const override { return m_startTime; }
    int getVolume() const override { return m_volume; }
    int getPan() const override { return m_pan; }
    Callback getOnFinish() const override { return m_onFinish; }
    void setVolume(int volume) override;
    void setPan(int pan) override;
    void setOnFinish(Callback callback) override { m_onFinish = std::move(callback); }
    void clearOnFinish() override { m_onFinish = nullptr; }

    // Inspection for tests and the runner's waits.
    std::uint32_t halfSize() const { return m_halfSize; }
    bool isStatic() const { return m_static; }
    std::uint32_t tailCount() const { return m_tail; }
    const std::shared_ptr<CAudioVoice>& voice() const { return m_voice; }
    // Milliseconds of one pass through the sound (both parts).
    std::uint32_t durationMs() const;

    // The static buffer's ceiling; larger sounds are cut there.
    static constexpr std::uint64_t kMaxStaticBytes = 256u << 20;
    // The longest half a buffer attribute can ask for.
    static constexpr int kMaxHalfMs = 10000;

private:
    void applyGains();
    // Reads into `out`, rewinding a looping sound as often as it takes; the
    // count read, or −1 when the source failed.
    int fill(std::uint8_t* out, std::uint32_t length, bool loop);
    // Decodes up to `budget` more bytes of the next half into the stage.
    void prefetch(std::uint32_t budget);
    void dropStage();
    void silence(std::uint32_t offset, std::uint32_t length);
    void finish();

    std::shared_ptr<CSoundDevice> m_device;
    std::shared_ptr<CAudioVoice> m_voice;
    AudioFormat m_format;
    std::uint32_t m_halfSize = 0;
    int m_state = 0;
    std::uint32_t m_startTime = 0;
    int m_volume = 1000;
    int m_pan = 0;
    Callback m_onFinish;
    std::shared_ptr<ISound> m_sound;
    bool m_static = false;
    bool m_nextHalfIsSecond = false;
    std::uint32_t m_tail = 0;

    // The next half, decoded a slice per frame ahead of its refill so that
    // no frame pays for a whole half at once. The source is read in the same
    // order and with the same rewinds as the refill would read it, so every
    // position and end is unchanged.
    std::vector<std::uint8_t> m_stage;
    std::uint32_t m_staged = 0;
    bool m_stageDone = false;
    bool m_stageFailed = false;
};

// The design's decibel conversions: volume 0 … 1000 and pan −1000 … 1000 to
// hundredths of a decibel.
int volumeToHundredthsDb(int volume);
int panToHundredthsDb(int pan);

// An endless source of silence: 44.1 kHz, 16-bit stereo, one second long.
class CSoundPlayer::CSilence final : public ISound {
public:
    bool open(std::shared_ptr<CFile>) override { return true; }
    void preload() override {}
    int read(void* buffer, int n) override;
    void rewind() override {}
    std::uint32_t getSampleRate() const override { return 44100; }
    std::uint16_t getBitsPerSample() const override { return 16; }
    std::uint16_t getChannels() const override { return 2; }
    std::uint32_t getDataSize() const override { return 176400; }
    std::uint32_t getLoopDataSize() const override { return 0; }
};

class CSoundPlayerFactory final : public ISoundPlayerFactory {
public:
    explicit CSoundPlayerFactory(std::shared_ptr<CSoundDevice> device) : m_device(std::move(device)) {}
    std::shared_ptr<ISoundPlayer> create() override { return std::make_shared<CSoundPlayer>(m_device); }

private:
    std::shared_ptr<CSoundDevice> m_device;
};

}  // namespace selvane
