#pragma once

#include <vorbis/vorbisfile.h>

#include <vector>

#include "sound/ISound.h"

namespace selvane {

// Ogg Vorbis decoded by vorbisfile through callbacks over our file objects,
// so sounds play from pack archives as well as loose files. Output is 16-bit
// little-endian; a stream of more than two channels is mixed down to stereo.
class CVorbis final : public ISound {
public:
    CVorbis();
    ~CVorbis() override;
    CVorbis(const CVorbis&) = delete;
    CVorbis& operator=(const CVorbis&) = delete;

    bool open(std::shared_ptr<CFile> file) override;
    void preload() override;
    int read(void* buffer, int n) override;
    void rewind() override;
    std::uint32_t getSampleRate() const override { return m_rate; }
    std::uint16_t getBitsPerSample() const override { return 16; }
    std::uint16_t getChannels() const override { return m_channels; }
    std::uint32_t getDataSize() const override { return m_totalBytes; }
    std::uint32_t getLoopDataSize() const override { return m_continuation ? m_continuation->getDataSize() : 0; }

    bool isPreloaded() const { return m_hasImage; }

private:
    static std::size_t readCallback(void* buffer, std::size_t size, std::size_t count, void* self);
    static int seekCallback(void* self, ogg_int64_t offset, int origin);
    static int closeCallback(void* self);
    static long tellCallback(void* self);

    bool openDecoder();
    void closeDecoder();
    int convert(float** pcm, int frames, int sourceChannels, std::uint8_t* out) const;

    ov_callbacks m_callbacks;
    std::shared_ptr<CFile> m_file;
    std::vector<std::uint8_t> m_image;
    bool m_hasImage = false;
    std::size_t m_imagePosition = 0;
    std::uint32_t m_rate = 0;
    std::uint16_t m_channels = 0;
    std::uint32_t m_totalBytes = 0;
    OggVorbis_File m_decoder{};
    bool m_decoderOpen = false;
    std::shared_ptr<ISound> m_continuation;
    bool m_inContinuation = false;
};

}  // namespace selvane
