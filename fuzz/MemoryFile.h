#pragma once

// A file object over bytes in memory, for readers that take our file objects.
#include <algorithm>
#include <cstring>
#include <string>

#include "files/File.h"

namespace selvane::fuzz {

class CMemoryFile final : public CFile {
public:
    CMemoryFile(const std::uint8_t* data, std::size_t size, std::string name)
        : m_data(data), m_size(size), m_name(std::move(name)) {}

    // A clone opens nothing: there is no second file in memory.
    std::shared_ptr<CFile> clone(bool) const override { return std::make_shared<CMemoryFile>(nullptr, 0, ""); }
    bool open(std::string_view) override { return true; }
    std::size_t read(void* buffer, std::size_t length) override {
        const std::size_t n = std::min(length, m_size - m_position);
        if (n > 0) std::memcpy(buffer, m_data + m_position, n);
        m_position += n;
        return n;
    }
    int seek(std::int64_t offset, int whence) override {
        const std::int64_t base = whence == SEEK_CUR ? static_cast<std::int64_t>(m_position)
                                  : whence == SEEK_END ? static_cast<std::int64_t>(m_size) : 0;
        // Like a file, seeking past the end is allowed (reads then give 0).
        if (base + offset < 0) return -1;
        m_position = std::min<std::size_t>(static_cast<std::size_t>(base + offset), m_size);
        return 0;
    }
    std::int64_t tell() override { return static_cast<std::int64_t>(m_position); }
    std::int64_t getSize() override { return static_cast<std::int64_t>(m_size); }
    std::string getName() const override { return m_name; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_position = 0;
    std::string m_name;
};

}  // namespace selvane::fuzz
