/*
 * Builds CMemory views. Offset and size are clamped to the buffer, so a view never reaches past
 * the bytes it shares.
 */
#include "save/CMemory.h"

#include <algorithm>

namespace selvane {

CMemory::CMemory(std::shared_ptr<const std::vector<std::uint8_t>> buffer, std::size_t offset, std::size_t size)
    : m_buffer(std::move(buffer)) {
    // With a null buffer, both offset and size clamp to 0. A 10-byte buffer with offset 8 and size
    // 5 gives offset 8 and size 2.
    const std::size_t available = m_buffer ? m_buffer->size() : 0;
    m_offset = std::min(offset, available);
    m_size = std::min(size, available - m_offset);
}

CMemory CMemory::copyOf(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    auto buffer = std::make_shared<std::vector<std::uint8_t>>(bytes, bytes + size);
    return CMemory(std::move(buffer), 0, size);
}

std::string CMemory::toString() const {
    return std::string(reinterpret_cast<const char*>(data()), m_size);
}

}  // namespace selvane
