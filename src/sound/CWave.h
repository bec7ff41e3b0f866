/*
 * Declares the WAVE source. It keeps the parsed format, the data chunk's offset and length, and a
 * read position counted from that offset, and it streams from its file without a preload step.
 */
#pragma once

#include "sound/ISound.h"

namespace selvane {

// RIFF/WAVE with integer PCM, 8 or 16 bits, mono or stereo, read straight
// from its file (loose or inside an archive).
class CWave final : public ISound {
public:
    bool open(std::shared_ptr<CFile> file) override;
    void preload() override {}
    int read(void* buffer, int n) override;
    void rewind() override;
    std::uint32_t getSampleRate() const override { return m_rate; }
    std::uint16_t getBitsPerSample() const override { return m_bits; }
    std::uint16_t getChannels() const override { return m_channels; }
    std::uint32_t getDataSize() const override { return m_dataSize; }
    std::uint32_t getLoopDataSize() const override { return m_continuation ? m_continuation->getDataSize() : 0; }

    std::uint32_t dataStart() const { return m_dataStart; }

private:
    bool parse();

    std::shared_ptr<CFile> m_file;
    bool m_opened = false;
    std::uint32_t m_rate = 0;
    std::uint16_t m_bits = 0;
    std::uint16_t m_channels = 0;
    std::uint32_t m_dataSize = 0;
    std::uint32_t m_dataStart = 0;
    // Bytes of the data chunk read so far, from 0 up to m_dataSize.
    std::uint32_t m_readPosition = 0;
    std::shared_ptr<ISound> m_continuation;
    bool m_inContinuation = false;
};

}  // namespace selvane
