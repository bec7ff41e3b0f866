#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "files/File.h"
#include "font/RftLayout.h"

namespace selvane {

class CFileFactory;

// The bytes of one glyph image inside a rendered font file, as a file of its
// own so the image loaders can decode it. Reached only through selectGlyph:
// open always fails. Reads and seeks never leave the selected glyph.
class CRenderedFontFile : public CFile {
public:
    explicit CRenderedFontFile(std::shared_ptr<CFileFactory> factory);
    ~CRenderedFontFile() override;

    std::shared_ptr<CFile> clone(bool copyState) const override;
    bool open(std::string_view name) override;
    std::size_t read(void* buffer, std::size_t length) override;
    // Every origin is bounded to the glyph: a seek that would leave it fails
    // (-1) and the position stays.
    int seek(std::int64_t offset, int whence) override;
    // Relative to the glyph start.
    std::int64_t tell() override;
    std::int64_t getSize() override;
    int close() override;
    std::string getName() const override;

    // Opens `fileName` (or fileName + ".rft") and selects the image of
    // `code`; true on failure (no file, another magic, a code outside the
    // ranges, an unused or damaged entry).
    virtual bool selectGlyph(const std::string& fileName, std::uint32_t code);
    virtual bool isColour() const { return m_colour; }
    RftVersion version() const { return m_version; }

    // The whole selected image (empty when nothing is selected).
    std::string readGlyph();

    // Forgets which rft3 files are UTF-8 (their headers are read once).
    static void clearCharsetCache();

    static constexpr std::int32_t kMaxHeaderBytes = 64 * 1024;

private:
    bool openUnderlying(const std::string& fileName);
    bool readAt(std::int64_t position, void* buffer, std::size_t length);
    // Offset and size of a directory entry, checked against the file.
    bool readEntry(std::uint32_t position, std::int32_t& offset, std::int32_t& size);
    bool isUtf8(const std::string& fileName);

    std::shared_ptr<CFileFactory> m_factory;
    std::shared_ptr<CFile> m_file;
    std::string m_fileName;
    std::int64_t m_fileSize = 0;
    std::int32_t m_offset = 0;
    std::int32_t m_size = -1;  // -1: no glyph selected
    std::int64_t m_position = 0;
    RftVersion m_version = RftVersion::Rft0;
    bool m_colour = false;
};

}  // namespace selvane
