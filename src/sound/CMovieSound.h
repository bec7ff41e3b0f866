#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sound/ISound.h"

namespace selvane {

// The sound track of a movie file as a sound source for the players: the
// file's first audio stream decoded by FFmpeg and converted to 16-bit stereo
// at the mixer's rate, read on the frame thread like any streamed sound.
// The movie's picture is decoded elsewhere from its own reader of the same
// file, so neither side has to hold packets for the other.
class CMovieSound final : public ISound {
public:
    CMovieSound();
    ~CMovieSound() override;
    CMovieSound(const CMovieSound&) = delete;
    CMovieSound& operator=(const CMovieSound&) = delete;

    // True on failure, with the reason: the file cannot be read, or it has
    // no audio stream the libraries can decode. nativePath: a file of the
    // file system (UTF-8); rate: the output rate wanted.
    bool openPath(const std::string& nativePath, int rate, std::string& error);

    // Movies are opened by path (the libraries read the file themselves).
    bool open(std::shared_ptr<CFile>) override { return true; }
    void preload() override {}
    int read(void* buffer, int n) override;
    void rewind() override;
    std::uint32_t getSampleRate() const override { return static_cast<std::uint32_t>(m_rate); }
    std::uint16_t getBitsPerSample() const override { return 16; }
    std::uint16_t getChannels() const override { return 2; }
    // The container's duration as PCM bytes (0 when it does not say).
    std::uint32_t getDataSize() const override { return m_dataSize; }
    std::uint32_t getLoopDataSize() const override { return 0; }

private:
    struct Decoder;
    // Decodes and converts the next frame of the stream into m_pending;
    // false at the end (or on an error that ends the stream).
    bool decodeMore();

    std::unique_ptr<Decoder> m_decoder;
    int m_rate = 44100;
    std::uint32_t m_dataSize = 0;
    std::vector<std::uint8_t> m_pending;  // converted PCM not read yet
    std::size_t m_pendingAt = 0;
    bool m_touched = false;  // something was read since the last rewind
};

}  // namespace selvane
