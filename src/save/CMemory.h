#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace selvane {

// A contiguous, read-only view of bytes that shares ownership of its buffer,
// so a finished stream can be handed around without copying.
class CMemory {
public:
    CMemory() = default;
    CMemory(std::shared_ptr<const std::vector<std::uint8_t>> buffer, std::size_t offset, std::size_t size);
    // Copies the bytes into a buffer of its own.
    static CMemory copyOf(const void* data, std::size_t size);
    static CMemory copyOf(std::string_view bytes) { return copyOf(bytes.data(), bytes.size()); }

    const std::uint8_t* data() const { return m_buffer ? m_buffer->data() + m_offset : nullptr; }
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    std::string toString() const;

private:
    std::shared_ptr<const std::vector<std::uint8_t>> m_buffer;
    std::size_t m_offset = 0;
    std::size_t m_size = 0;
};

}  // namespace selvane
