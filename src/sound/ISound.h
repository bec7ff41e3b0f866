#pragma once

#include <cstdint>
#include <memory>

namespace selvane {

class CFile;

// A stream of PCM bytes decoded from one sound file (or made up). A file
// whose base name ends in "_a" is followed by its "_b" continuation; a loop
// rewinds only the part being read, so the intro plays once.
class ISound {
public:
    virtual ~ISound() = default;
    // Attaches and parses an open file; true on failure.
    virtual bool open(std::shared_ptr<CFile> file) = 0;
    // Decodes from memory from now on (only where that helps).
    virtual void preload() = 0;
    // Up to n bytes of PCM: the count delivered, 0 at the end, −1 when the
    // source has no file.
    virtual int read(void* buffer, int n) = 0;
    // Back to the first sample of the part being read.
    virtual void rewind() = 0;
    virtual std::uint32_t getSampleRate() const = 0;
    virtual std::uint16_t getBitsPerSample() const = 0;
    virtual std::uint16_t getChannels() const = 0;
    // PCM bytes of the first part, and of the continuation part (0: none).
    virtual std::uint32_t getDataSize() const = 0;
    virtual std::uint32_t getLoopDataSize() const = 0;
};

}  // namespace selvane
