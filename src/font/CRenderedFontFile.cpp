/*
 * Presents one glyph image inside a rendered font file as a bounded CFile. selectGlyph opens the
 * underlying file, kept open while the same name is asked for again, reads the four-byte magic to
 * learn the version, finds the code's directory entry and records the image's offset and size;
 * read, seek, tell and readGlyph then work only within that span. Whether an rft3 file's header
 * declares UTF-8 is cached process-wide by file name.
 */
#include "font/CRenderedFontFile.h"

#include "config/CIni.h"
#include "files/FileFactory.h"

#include <cstring>
#include <map>

namespace selvane {

namespace {

std::map<std::string, bool, std::less<>>& charsetCache() {
    // Process-wide and keyed by file name; std::less<> allows lookups by other string types
    // without building a std::string.
    static std::map<std::string, bool, std::less<>> cache;
    return cache;
}

std::int32_t littleEndian32(const std::uint8_t* bytes) {
    return static_cast<std::int32_t>(std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 |
                                     std::uint32_t(bytes[2]) << 16 | std::uint32_t(bytes[3]) << 24);
}

}  // namespace

CRenderedFontFile::CRenderedFontFile(std::shared_ptr<CFileFactory> factory)
    : m_factory(factory ? std::move(factory) : std::make_shared<CFileFactory>()) {}

CRenderedFontFile::~CRenderedFontFile() = default;

std::shared_ptr<CFile> CRenderedFontFile::clone(bool copyState) const {
    auto copy = std::make_shared<CRenderedFontFile>(m_factory);
    copy->setEncoding(getEncoding());
    // Without copyState, or with nothing open, the copy has no glyph selected and shares only the
    // factory and encoding.
    if (copyState && m_file) {
        // The underlying file is cloned with its state so the copy reads independently.
        copy->m_file = m_file->clone(true);
        copy->m_fileName = m_fileName;
        copy->m_fileSize = m_fileSize;
        copy->m_offset = m_offset;
        copy->m_size = m_size;
        copy->m_position = m_position;
        copy->m_version = m_version;
        copy->m_colour = m_colour;
    }
    return copy;
}

// Only selectGlyph opens anything; true here is failure.
bool CRenderedFontFile::open(std::string_view) { return true; }

std::string CRenderedFontFile::getName() const { return m_fileName; }

int CRenderedFontFile::close() {
    const bool wasOpen = m_file != nullptr;
    if (m_file) m_file->close();
    m_file.reset();
    m_fileName.clear();
    m_fileSize = 0;
    // m_size -1 makes read return 0 and seek, tell and getSize return -1 until the next
    // selectGlyph; version and colour flag are kept.
    m_size = -1;
    m_position = 0;
    return wasOpen ? 0 : -1;
}

bool CRenderedFontFile::readAt(std::int64_t position, void* buffer, std::size_t length) {
    // Absolute positions in the underlying file; true on a failed seek or a short read.
    if (!m_file || position < 0 || m_file->seek(position, SEEK_SET) != 0) return true;
    return m_file->read(buffer, length) != length;
}

std::size_t CRenderedFontFile::read(void* buffer, std::size_t length) {
    // Example: a 100-byte glyph read at position 90 for 50 bytes yields at most 10.
    if (m_size < 0 || m_position >= m_size) return 0;
    const std::size_t left = static_cast<std::size_t>(m_size - m_position);
    if (length > left) length = left;
    // The underlying position is set on every read, since readAt and other selections move it.
    if (!m_file || m_file->seek(m_offset + m_position, SEEK_SET) != 0) return 0;
    const std::size_t got = m_file->read(buffer, length);
    // Advances by what was actually read, so a short read resumes at the right place.
    m_position += static_cast<std::int64_t>(got);
    return got;
}

int CRenderedFontFile::seek(std::int64_t offset, int whence) {
    if (m_size < 0) return -1;
    std::int64_t base = 0;
    if (whence == SEEK_CUR) base = m_position;
    else if (whence == SEEK_END) base = m_size;
    else if (whence != SEEK_SET) return -1;
    if (offset > m_size || offset < -std::int64_t(m_size)) return -1;  // before adding: no overflow
    const std::int64_t target = base + offset;
    // Example: size 100, at 40, SEEK_CUR -50 gives -10 and fails, leaving the position at 40; a
    // target of exactly m_size is allowed.
    if (target < 0 || target > m_size) return -1;
    m_position = target;
    return 0;
}

std::int64_t CRenderedFontFile::tell() {
    if (m_size < 0 || m_position < 0 || m_position > m_size) return -1;
    return m_position;
}

std::int64_t CRenderedFontFile::getSize() { return m_size < 0 ? -1 : m_size; }

std::string CRenderedFontFile::readGlyph() {
    if (m_size <= 0) return {};
    std::string bytes(static_cast<std::size_t>(m_size), '\0');
    // Rewinds first, so an earlier partial read does not shorten the result; a short read trims
    // the string.
    m_position = 0;
    bytes.resize(read(bytes.data(), bytes.size()));
    return bytes;
}

bool CRenderedFontFile::openUnderlying(const std::string& fileName) {
    // Consecutive selections in the same file reuse its handle.
    if (m_file && m_fileName == fileName) return false;
    close();
    auto file = m_factory->create();
    // open returns true on failure; the name as given is tried before the name with .rft, and only
    // both failing is an error.
    if (file->open(fileName) && file->open(fileName + ".rft")) return true;
    const std::int64_t size = file->getSize();
    // Fewer than 4 bytes cannot hold the magic.
    if (size < 4) return true;
    m_file = std::move(file);
    m_fileName = fileName;
    m_fileSize = size;
    return false;
}

// An entry whose offset or size is negative, or whose image would pass the
// end of the file, is damaged: nothing is read through it. A size of 0 marks
// a code the file holds no image for.
bool CRenderedFontFile::readEntry(std::uint32_t position, std::int32_t& offset, std::int32_t& size) {
    std::uint8_t entry[8];
    if (readAt(position, entry, sizeof entry)) return true;
    offset = littleEndian32(entry);
    size = littleEndian32(entry + 4);
    // The sum is taken in 64 bits so a large offset and size cannot wrap: offset 1000 and size 200
    // in a 1100-byte file are refused.
    return offset < 0 || size <= 0 || std::int64_t(offset) + size > m_fileSize;
}

bool CRenderedFontFile::isUtf8(const std::string& fileName) {
    auto& cache = charsetCache();
    if (auto it = cache.find(fileName); it != cache.end()) return it->second;
    bool utf8 = false;
    std::int32_t offset = 0, size = 0;
    // The header is the code 0 entry of the non-UTF-8 rft3 layout, read before the file's charset
    // is known.
    const auto position = rftEntryPosition(rftRanges(RftVersion::Rft3, false), 0);
    // The header size is capped at kMaxHeaderBytes before the buffer is allocated.
    if (position && !readEntry(*position, offset, size) && size <= kMaxHeaderBytes) {
        std::string header(static_cast<std::size_t>(size), '\0');
        if (!readAt(offset, header.data(), header.size())) {
            CIni ini;
            ini.parse(header);
            utf8 = ini.getString("FONT", "CHARSET") == "UTF-8";
        }
    }
    // Failures are cached as not UTF-8 too, so each file's header is read at most once until
    // clearCharsetCache.
    cache.emplace(fileName, utf8);
    return utf8;
}

bool CRenderedFontFile::selectGlyph(const std::string& fileName, std::uint32_t code) {
    // The selection is dropped first, so any failure below leaves nothing selected.
    m_size = -1;
    m_position = 0;
    if (openUnderlying(fileName)) return true;
    char magic[4];
    if (readAt(0, magic, sizeof magic)) return true;
    const auto version = rftVersionOf(std::string_view(magic, sizeof magic));
    if (!version) return true;
    m_version = *version;
    // rft2 files hold colour images.
    m_colour = *version == RftVersion::Rft2;
    const bool utf8 = *version == RftVersion::Rft3 && isUtf8(fileName);
    // An empty position means the code lies outside the version's ranges.
    const auto position = rftEntryPosition(rftRanges(*version, utf8), code);
    std::int32_t offset = 0, size = 0;
    if (!position || readEntry(*position, offset, size)) return true;
    m_offset = offset;
    m_size = size;
    return false;
}

void CRenderedFontFile::clearCharsetCache() { charsetCache().clear(); }

}  // namespace selvane
