#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "files/TextEncoding.h"

namespace selvane {

// A file of the operating system read by an engine name. The base of the
// file classes: archive readers derive from it and reuse its stream.
class CFile {
public:
    CFile();
    virtual ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // A new file of the same class with this one's encoding and base folder;
    // with `copyState` it also shares this one's open stream and name. The
    // stream is reference-counted, so the copy and the original may each be
    // closed or destroyed in any order: the stream is closed once, by the
    // last of them.
    virtual std::shared_ptr<CFile> clone(bool copyState) const;

    virtual TextEncoding getEncoding() const;
    virtual void setEncoding(TextEncoding encoding);

    // Opens `name` (engine encoding) for reading; true on failure. A relative
    // name is found below the base folder. Any stream already open is closed
    // first. Folders cannot be opened.
    virtual bool open(std::string_view name);

    // Bytes read; 0 when closed.
    virtual std::size_t read(void* buffer, std::size_t length);
    // fseek semantics (0 on success); -1 when closed.
    virtual int seek(std::int64_t offset, int whence);
    // -1 when closed.
    virtual std::int64_t tell();
    // -1 when closed or when the position cannot be read.
    virtual std::int64_t getSize();
    // 0 on success, -1 when not open.
    virtual int close();
    // The name given to open ("" when closed).
    virtual std::string getName() const;

    // The folder relative names are opened from: this file's own when set,
    // otherwise the process-wide default (see NativePath.h).
    void setBaseDirectory(std::string nativeUtf8Directory);
    std::string baseDirectory() const;

    bool isOpen() const { return m_stream != nullptr; }

    // Whether the open stream reads the file at `nativePath` (an operating-
    // system path); for an archive entry that is the archive. Lets a copy
    // refuse to truncate the file it is reading from.
    bool readsFrom(const std::string& nativePath) const;

protected:
    // One open C stream, shared by a file and its state-copying clones and
    // closed by the last of them.
    class CStream {
    public:
        explicit CStream(FILE* handle) : m_handle(handle) {}
        ~CStream() { close(); }
        CStream(const CStream&) = delete;
        CStream& operator=(const CStream&) = delete;
        FILE* handle() const { return m_handle; }
        int close();

    private:
        FILE* m_handle;
    };

    // Opens an engine name read-only below this file's base folder; null when
    // it is missing or a folder.
    std::shared_ptr<CStream> openStream(std::string_view name) const;
    FILE* stream() const { return m_stream ? m_stream->handle() : nullptr; }
    void setStream(std::shared_ptr<CStream> stream, std::string name);
    // Copies encoding and base folder, and with `copyState` stream and name,
    // into a clone made by a derived class.
    void copyInto(CFile& target, bool copyState) const;

private:
    TextEncoding m_encoding;
    std::optional<std::string> m_baseDirectory;
    std::shared_ptr<CStream> m_stream;
    std::string m_name;
};

}  // namespace selvane
