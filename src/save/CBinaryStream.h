#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "save/CMemory.h"

namespace selvane {

// The growable byte stream the serializer writes into, or the attached block
// it reads from. Writing appends to the last chunk; when that is full a new
// chunk of max(2 x size so far, n) bytes, at least the minimum chunk size,
// is added, so large saves grow geometrically without moving written bytes.
class CBinaryStream {
public:
    explicit CBinaryStream(std::size_t minimumChunkSize = 1024);
    explicit CBinaryStream(CMemory block);

    void write(const void* data, std::size_t n);
    void writeU32(std::uint32_t value);
    // Total bytes written so far (also the offset of the next byte).
    std::size_t size() const { return m_size; }
    std::size_t chunkCount() const { return m_chunks.size(); }
    // Gathers the chunks into one block (the stream stays usable).
    CMemory finish() const;

    // Reading: copies n bytes at the position and advances; true when fewer
    // than n remain (nothing is read and the position does not move).
    bool read(void* data, std::size_t n);
    const CMemory& block() const { return m_block; }
    std::size_t tell() const { return m_position; }
    void seek(std::size_t position) { m_position = position <= m_block.size() ? position : m_block.size(); }

private:
    std::vector<std::shared_ptr<std::vector<std::uint8_t>>> m_chunks;
    std::size_t m_size = 0;
    std::size_t m_free = 0;
    std::size_t m_minimumChunkSize;
    CMemory m_block;
    std::size_t m_position = 0;
};

}  // namespace selvane
