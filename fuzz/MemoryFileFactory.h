#pragma once

// Game data held in memory: one file whose bytes are the fuzz input, under a
// fixed name, so readers that open files through a factory can be fuzzed
// without touching the disk.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "files/FileFactory.h"

namespace selvane::fuzz {

// Keeps a value the compiler would otherwise drop (every byte of a glyph is
// read so that the sanitiser sees a read past its image).
inline void keep(unsigned value) { asm volatile("" : : "r"(value) : "memory"); }

class CMemoryFile : public CFile {
public:
    CMemoryFile(std::string name, std::shared_ptr<const std::string> bytes)
        : m_name(std::move(name)), m_bytes(std::move(bytes)) {}
    std::shared_ptr<CFile> clone(bool) const override { return std::make_shared<CMemoryFile>(m_name, m_bytes); }
    bool open(std::string_view name) override {
        m_open = name == m_name;
        m_position = 0;
        return !m_open;
    }
    std::size_t read(void* buffer, std::size_t length) override {
        if (!m_open || m_position >= m_bytes->size()) return 0;
        length = std::min(length, m_bytes->size() - m_position);
        std::memcpy(buffer, m_bytes->data() + m_position, length);
        m_position += length;
        return length;
    }
    int seek(std::int64_t offset, int whence) override {
        if (!m_open) return -1;
        const std::int64_t size = static_cast<std::int64_t>(m_bytes->size());
        const std::int64_t base =
            whence == SEEK_CUR ? static_cast<std::int64_t>(m_position) : whence == SEEK_END ? size : 0;
        if (offset > size || offset < -size || base + offset < 0) return -1;
        m_position = static_cast<std::size_t>(base + offset);
        return 0;
    }
    std::int64_t tell() override { return m_open ? static_cast<std::int64_t>(m_position) : -1; }
    std::int64_t getSize() override { return m_open ? static_cast<std::int64_t>(m_bytes->size()) : -1; }
    int close() override {
        const bool was = m_open;
        m_open = false;
        return was ? 0 : -1;
    }
    std::string getName() const override { return m_open ? m_name : std::string(); }

private:
    std::string m_name;
    std::shared_ptr<const std::string> m_bytes;
    std::size_t m_position = 0;
    bool m_open = false;
};

class CMemoryFileFactory : public CFileFactory {
public:
    CMemoryFileFactory(std::string name, const std::uint8_t* data, std::size_t size)
        : m_name(std::move(name)),
          m_bytes(std::make_shared<const std::string>(reinterpret_cast<const char*>(data), size)) {}
    std::shared_ptr<CFile> create() override { return std::make_shared<CMemoryFile>(m_name, m_bytes); }

private:
    std::string m_name;
    std::shared_ptr<const std::string> m_bytes;
};

}  // namespace selvane::fuzz
