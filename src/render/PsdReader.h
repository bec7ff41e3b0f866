#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace selvane {

class ISurface;

// Big-endian reads over a Photoshop file that fail instead of running past
// the end. Every read returns true on failure.
class PsdReader {
public:
    explicit PsdReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    bool skip(std::size_t count);
    bool u8(std::uint32_t& value) { return number(1, value); }
    bool u16(std::uint32_t& value) { return number(2, value); }
    bool u32(std::uint32_t& value) { return number(4, value); }
    bool i16(std::int32_t& value);
    bool i32(std::int32_t& value);
    bool bytes(std::size_t count, std::span<const std::uint8_t>& out);
    // A section preceded by its 4-byte length.
    bool skipSection();
    std::size_t left() const { return m_bytes.size() - m_position; }

private:
    bool number(int size, std::uint32_t& value);

    std::span<const std::uint8_t> m_bytes;
    std::size_t m_position = 0;
};

// The file header up to the colour mode: "8BPS", 3 or 4 channels, depth 8,
// RGB. True on failure.
bool readPsdHeader(PsdReader& reader, std::uint32_t& channels, std::uint32_t& width, std::uint32_t& height);

// Decodes one channel plane (raw when rowLengths is empty, else one PackBits
// row per length) into byte `byteIndex` of every pixel of a 32-bit surface.
bool readPsdPlane(PsdReader& reader, std::span<const std::uint32_t> rowLengths, ISurface& surface, int byteIndex);

// Reads `count` 2-byte PackBits row lengths for rows of `width` pixels. Their
// data must lie in the rest of the file, and no row may be shorter than the
// tightest packing of its width (2 bytes per 129 pixels), so that a damaged
// table cannot make us allocate a large image for data it does not have.
bool readPsdRowLengths(PsdReader& reader, std::size_t count, std::uint32_t width, std::vector<std::uint32_t>& lengths);

}  // namespace selvane
