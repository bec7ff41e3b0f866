#include "sound/CSoundPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/IAudioDevice.h"
#include "sound/CSoundDevice.h"

namespace selvane {

namespace {

// Keeps the mixer off the voices while a player moves a cursor or restarts.
class DeviceLock {
public:
    explicit DeviceLock(CSoundDevice& device) : m_device(device.get()) {
        if (m_device) m_device->lock();
    }
    ~DeviceLock() {
        if (m_device) m_device->unlock();
    }
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;

private:
    IAudioDevice* m_device;
};

}  // namespace

int volumeToHundredthsDb(int volume) {
    if (volume >= 1000) return 0;
    if (volume <= 0) return -10000;
    return static_cast<int>(std::floor(20.0 * std::log10(volume / 1000.0) * 100.0 + 0.5));
}

int panToHundredthsDb(int pan) {
    if (pan >= 1000) return 10000;
    if (pan <= -1000) return -10000;
    if (pan == 0) return 0;
    if (pan > 0) return static_cast<int>(std::floor(-(20.0 * std::log10((1000 - pan) / 1000.0) * 100.0) + 0.5));
    return static_cast<int>(std::floor(20.0 * std::log10((pan + 1000) / 1000.0) * 100.0 + 0.5));
}

int CSoundPlayer::CSilence::read(void* buffer, int n) {
    if (n <= 0) return 0;
    std::memset(buffer, 0, static_cast<std::size_t>(n));
    return n;
}

CSoundPlayer::CSoundPlayer(std::shared_ptr<CSoundDevice> device) : m_device(std::move(device)) {}

CSoundPlayer::~CSoundPlayer() { close(); }

bool CSoundPlayer::open(std::shared_ptr<ISound> sound, int bufferMs) {
    close();
    IAudioDevice* device = m_device ? m_device->get() : nullptr;
    if (!sound || !device) return true;
    m_format.rate = static_cast<int>(std::min<std::uint32_t>(sound->getSampleRate(), 0x7FFFFFFF));
    m_format.bits = sound->getBitsPerSample();
    m_format.channels = sound->getChannels();
    if (!m_format.isPlayable()) return true;
    const auto block = static_cast<std::uint64_t>(m_format.blockAlign());
    const std::uint64_t perSecond = block * static_cast<std::uint64_t>(m_format.rate);
    // A half is a whole number of frames (the cursor moves by frames) and at
    // most ten seconds, whatever the buffer attribute asks.
    std::uint64_t half = bufferMs > 0 ? perSecond * static_cast<std::uint64_t>(std::min(bufferMs, kMaxHalfMs)) / 1000
                                      : 2 * perSecond;
    half -= half % block;
    m_halfSize = static_cast<std::uint32_t>(std::max(half, block));
    std::uint64_t size = 2 * static_cast<std::uint64_t>(m_halfSize);
    m_static = bufferMs == -1;
    if (m_static) {
        size = std::min<std::uint64_t>(std::uint64_t(sound->getDataSize()) + sound->getLoopDataSize(), kMaxStaticBytes);
        size -= size % block;
        if (size == 0) {
            close();
            return true;
        }
    }
    m_voice = device->createVoice(m_format, static_cast<std::uint32_t>(size));
    if (!m_voice) {
        close();
        return true;
    }
    if (!m_static) m_stage.resize(m_halfSize);
    m_sound = std::move(sound);
    applyGains();
    return false;
}

void CSoundPlayer::close() {
    if (m_voice) {
        m_voice->stop();
        if (IAudioDevice* device = m_device->get()) device->removeVoice(m_voice);
    }
    m_voice.reset();
    m_sound.reset();
    m_state = 0;
    m_startTime = 0;
    m_halfSize = 0;
    m_static = false;
    m_nextHalfIsSecond = false;
    m_tail = 0;
    m_format = AudioFormat{};
    m_stage = {};
    dropStage();
}

void CSoundPlayer::silence(std::uint32_t offset, std::uint32_t length) {
    std::memset(m_voice->data() + offset, m_format.bits == 8 ? 128 : 0, length);
}

int CSoundPlayer::fill(std::uint8_t* out, std::uint32_t length, bool loop) {
    int got = m_sound->read(out, static_cast<int>(length));
    if (got < 0) return got;
    // A looping sound shorter than the space starts over as often as it
    // takes; a read that delivers nothing ends the attempt.
    while (loop && static_cast<std::uint32_t>(got) < length) {
        m_sound->rewind();
        const int more = m_sound->read(out + got, static_cast<int>(length) - got);
        if (more <= 0) break;
        got += more;
    }
    return got;
}

void CSoundPlayer::dropStage() {
    m_staged = 0;
    m_stageDone = false;
    m_stageFailed = false;
}

void CSoundPlayer::prefetch(std::uint32_t budget) {
    if (m_stageDone || m_stage.empty()) return;
    const std::uint32_t block = static_cast<std::uint32_t>(m_format.blockAlign());
    std::uint32_t length = std::min(budget, m_halfSize - m_staged);
    length = std::max(length - length % block, std::min(block, m_halfSize - m_staged));
    const int got = fill(m_stage.data() + m_staged, length, m_state == 2);
    if (got < 0) {
        m_stageFailed = m_stageDone = true;
        return;
    }
    m_staged += static_cast<std::uint32_t>(got);
    // A short read is the end of a sound played once (or of a loop that
    // delivers nothing): the half is as complete as it will get.
    if (m_staged >= m_halfSize || static_cast<std::uint32_t>(got) < length) m_stageDone = true;
}

bool CSoundPlayer::play(bool loop) {
    if (!m_voice) return true;
    if (m_state != 0) return false;
    const std::uint32_t fillSize = m_static ? m_voice->size() : m_halfSize;
    m_tail = 0;
    m_sound->rewind();
    const int first = m_sound->read(m_voice->data(), static_cast<int>(fillSize));
    if (first <= 0) {
        close();
        return true;
    }
    auto got = static_cast<std::uint32_t>(first);
    if (got < fillSize) {
        if (loop) {
            m_sound->rewind();
            const int rest = fill(m_voice->data() + got, fillSize - got, true);
            if (rest <= 0) {
                close();
                return true;
            }
            got += static_cast<std::uint32_t>(rest);
        }
        if (got < fillSize) {
            // Only up to the fill size: a small static buffer ends there.
            silence(got, fillSize - got);
            if (!loop) m_tail = 2;
        }
    }
    // The half not filled yet plays silence if the first refill comes late.
    if (fillSize < m_voice->size()) silence(fillSize, m_voice->size() - fillSize);
    dropStage();
    {
        DeviceLock lock(*m_device);
        m_voice->setPosition(0);
        m_voice->play(m_static ? loop : true);
    }
    m_state = loop ? 2 : 1;
    m_startTime = m_device->now();
    m_nextHalfIsSecond = true;
    return false;
}

void CSoundPlayer::finish() {
    stop();
    if (m_onFinish) {
        // The callback may drop this player's last owner.
        Callback callback = m_onFinish;
        callback();
    }
}

void CSoundPlayer::update() {
    if (m_state == 0 || !m_voice) return;
    if (m_static) {
        if (m_state == 1 && !m_voice->isPlaying()) finish();
        return;
    }
    const std::uint32_t cursor = m_voice->cursorBytes();
    if (m_nextHalfIsSecond ? cursor >= m_halfSize : cursor <= m_halfSize) {
        // That half still plays: decode a slice of the next one, about
        // 1/96 of a half a frame (a fifth faster than a 60 Hz game plays it).
        prefetch(m_halfSize / 96);
        return;
    }
    prefetch(m_halfSize);  // whatever is left
    const std::uint32_t offset = m_nextHalfIsSecond ? m_halfSize : 0;
    const bool failed = m_stageFailed;
    const std::uint32_t got = m_staged;
    std::memcpy(m_voice->data() + offset, m_stage.data(), got);
    dropStage();
    if (failed) {
        m_voice->stop();
    } else if (got < m_halfSize) {
        silence(offset + got, m_halfSize - got);
        if (m_state == 1) {
            if (m_tail == 0) {
                m_tail = 2;
            } else if (--m_tail == 0) {
                finish();
                return;
            }
        }
    }
    m_nextHalfIsSecond = !m_nextHalfIsSecond;
}

void CSoundPlayer::stop() {
    if (!m_voice || m_state == 0) return;
    m_state = 0;
    m_startTime = 0;
    m_tail = 0;
    dropStage();
    DeviceLock lock(*m_device);
    m_voice->stop();
    m_voice->setPosition(0);
}

void CSoundPlayer::setVolume(int volume) {
    m_volume = volume;
    applyGains();
}

void CSoundPlayer::setPan(int pan) {
    m_pan = pan;
    applyGains();
}

void CSoundPlayer::applyGains() {
    if (!m_voice) return;
    const float gain = gainFromHundredthsDb(volumeToHundredthsDb(m_volume));
    const int pan = panToHundredthsDb(m_pan);
    // Panning right lowers the left side and the other way round; the near
    // side keeps its level.
    const float left = pan > 0 ? gain * gainFromHundredthsDb(-pan) : gain;
    const float right = pan < 0 ? gain * gainFromHundredthsDb(pan) : gain;
    m_voice->setGains(left, right);
}

std::uint32_t CSoundPlayer::durationMs() const {
    if (!m_sound || m_format.bytesPerSecond() <= 0) return 0;
    const std::uint64_t bytes = std::uint64_t(m_sound->getDataSize()) + m_sound->getLoopDataSize();
    return static_cast<std::uint32_t>(bytes * 1000 / static_cast<std::uint64_t>(m_format.bytesPerSecond()));
}

}  // namespace selvane
