/*
 * Reads operating-system files by engine name. openStream turns the name into a native path under
 * the base folder and wraps the FILE in a shared CStream; open, read, seek, tell and close then
 * work on that stream. Clones that copy state share the same CStream, so the handle is closed only
 * when its last holder lets go.
 */
#include "files/File.h"

#include <sys/stat.h>

#include "files/NativePath.h"

namespace selvane {

// A new file takes the encoding that textEncoding() returns and has no base folder of its own, so
// it follows the default folder until setBaseDirectory is called.
CFile::CFile() : m_encoding(textEncoding()) {}

CFile::~CFile() = default;

std::shared_ptr<CFile> CFile::clone(bool copyState) const {
    auto copy = std::make_shared<CFile>();
    copyInto(*copy, copyState);
    return copy;
}

// The optional base folder is copied as it is, so a clone of a file without its own folder also
// keeps following the default.
void CFile::copyInto(CFile& target, bool copyState) const {
    target.m_encoding = m_encoding;
    target.m_baseDirectory = m_baseDirectory;
    if (copyState) {
        target.m_stream = m_stream;
        target.m_name = m_name;
    }
}

TextEncoding CFile::getEncoding() const { return m_encoding; }

void CFile::setEncoding(TextEncoding encoding) { m_encoding = encoding; }

void CFile::setBaseDirectory(std::string nativeUtf8Directory) { m_baseDirectory = std::move(nativeUtf8Directory); }

std::string CFile::baseDirectory() const { return m_baseDirectory ? *m_baseDirectory : defaultBaseDirectory(); }

// The handle is cleared before fclose, so the destructor's later call finds it null and returns 0
// without closing the file twice.
int CFile::CStream::close() {
    if (!m_handle) return 0;
    FILE* handle = m_handle;
    m_handle = nullptr;
    return std::fclose(handle) == 0 ? 0 : -1;
}

std::shared_ptr<CFile::CStream> CFile::openStream(std::string_view name) const {
    // fopen would stop at an embedded zero and open another file.
    if (name.empty() || name.find('\0') != std::string_view::npos) return nullptr;
    const std::string path = nativePath(name, m_encoding, baseDirectory());
    FILE* handle = std::fopen(path.c_str(), "rb");
    if (!handle) return nullptr;
    // The handle is wrapped before the folder check so that returning null there closes it through
    // CStream's destructor.
    auto stream = std::make_shared<CStream>(handle);
    struct stat info {};
    if (::fstat(::fileno(handle), &info) != 0 || S_ISDIR(info.st_mode)) return nullptr;
    return stream;
}

void CFile::setStream(std::shared_ptr<CStream> stream, std::string name) {
    m_stream = std::move(stream);
    m_name = m_stream ? std::move(name) : std::string();
}

bool CFile::open(std::string_view name) {
    close();
    auto stream = openStream(name);
    // True means failure, and the earlier stream stays closed even when the new name cannot be
    // opened.
    if (!stream) return true;
    setStream(std::move(stream), std::string(name));
    return false;
}

std::size_t CFile::read(void* buffer, std::size_t length) {
    if (!m_stream || !buffer) return 0;
    return std::fread(buffer, 1, length, stream());
}

int CFile::seek(std::int64_t offset, int whence) {
    if (!m_stream) return -1;
    return ::fseeko(stream(), static_cast<off_t>(offset), whence);
}

std::int64_t CFile::tell() {
    if (!m_stream) return -1;
    return ::ftello(stream());
}

// Measures by seeking to the end, reading the position, then seeking back. A file of 4096 bytes
// read up to offset 100 returns 4096 and stays at 100.
std::int64_t CFile::getSize() {
    const std::int64_t position = tell();
    if (position < 0) return -1;
    if (seek(0, SEEK_END) != 0) return -1;
    const std::int64_t size = tell();
    seek(position, SEEK_SET);
    return size;
}

int CFile::close() {
    if (!m_stream) return -1;
    // Only the last holder of a shared stream really closes it; report that
    // fclose's result only then.
    const int result = m_stream.use_count() == 1 ? m_stream->close() : 0;
    m_stream.reset();
    m_name.clear();
    return result;
}

std::string CFile::getName() const { return m_name; }

bool CFile::readsFrom(const std::string& nativePath) const {
    struct stat open {}, named {};
    if (!m_stream || ::fstat(::fileno(stream()), &open) != 0 || ::stat(nativePath.c_str(), &named) != 0) return false;
    // Device and inode are compared, so two spellings of one path, or links to the same file,
    // count as the same file.
    return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

}  // namespace selvane
