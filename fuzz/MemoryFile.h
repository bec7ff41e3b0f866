#pragma once

// A game file over bytes in memory, so readers of streams can be fuzzed
// without touching the disk.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "files/File.h"

namespace selvane::fuzz {

class MemoryFile : public CFile {
public:
    MemoryFile(const std::uint8_t* data, std::size_t size) : m_bytes(data, data + size) {}
    std::shared_ptr<CFile> clone(bool) const override { return std::make_shared<MemoryFile>(nullptr, 0); }
    bool open(std::string_view) override { return true; }
    std::size_t read(void* buffer, std::size_t length) override {
        const std::size_t n = std::min(length, m_bytes.size() - std::min(m_position, m_bytes.size()));
        if (n) std::memcpy(buffer, m_bytes.data() + m_position, n);
        m_position += n;
        return n;
    }
    int seek(std::int64_t offset, int whence) override {
        const std::int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? std::int64_t(m_position) : getSize();
        if (base + offset < 0) return -1;
        m_position = static_cast<std::size_t>(base + offset);
        return 0;
    }
    std::int64_t tell() override { return static_cast<std::int64_t>(m_position); }
    std::int64_t getSize() override { return static_cast<std::int64_t>(m_bytes.size()); }
    std::string getName() const override { return "clip.ogv"; }

private:
    std::vector<std::uint8_t> m_bytes;
    std::size_t m_position = 0;
};

}  // namespace selvane::fuzz
