/*
 * Implements CBinaryStream's chunked writing and its bounds-checked reading. Writes fill chunks
 * whose capacity was reserved up front. finish concatenates the chunks into one shared buffer.
 * Reads copy from the attached CMemory block.
 */
#include "save/CBinaryStream.h"

#include <algorithm>
#include <cstring>

namespace selvane {

CBinaryStream::CBinaryStream(std::size_t minimumChunkSize) : m_minimumChunkSize(std::max<std::size_t>(minimumChunkSize, 1)) {}

CBinaryStream::CBinaryStream(CMemory block) : m_minimumChunkSize(1024), m_block(std::move(block)) {}

void CBinaryStream::write(const void* data, std::size_t n) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (n > 0) {
        if (m_free == 0) {
            // With the default minimum of 1024, a first 10-byte write gets a 1024-byte chunk. Once
            // 1024 bytes are written, the next chunk is max(2048, n, 1024) = 2048 bytes, so chunk
            // sizes double.
            const std::size_t chunk = std::max({2 * m_size, n, m_minimumChunkSize});
            auto buffer = std::make_shared<std::vector<std::uint8_t>>();
            buffer->reserve(chunk);
            m_chunks.push_back(std::move(buffer));
            m_free = chunk;
        }
        auto& last = *m_chunks.back();
        const std::size_t step = std::min(n, m_free);
        // The insert stays within the reserved capacity, so bytes already in the chunk do not
        // move.
        last.insert(last.end(), bytes, bytes + step);
        bytes += step;
        n -= step;
        m_free -= step;
        m_size += step;
    }
}

void CBinaryStream::writeU32(std::uint32_t value) {
    // The value is stored little-endian, so 0x11223344 is written as 44 33 22 11.
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                   static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    write(bytes, 4);
}

CMemory CBinaryStream::finish() const {
    auto whole = std::make_shared<std::vector<std::uint8_t>>();
    whole->reserve(m_size);
    for (const auto& chunk : m_chunks) whole->insert(whole->end(), chunk->begin(), chunk->end());
    // The chunks are kept, so writing can continue and finish can be called again.
    return CMemory(std::move(whole), 0, m_size);
}

bool CBinaryStream::read(void* data, std::size_t n) {
    // The subtraction cannot underflow, because seek and read both keep m_position at or below the
    // block size.
    if (n > m_block.size() - m_position) return true;
    if (n > 0) std::memcpy(data, m_block.data() + m_position, n);
    m_position += n;
    return false;
}

}  // namespace selvane
