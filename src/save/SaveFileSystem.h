#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace selvane {

// The file operations a save write goes through, so that tests can make any
// of them fail (a full disk, an I/O error) the way the kernel would: each
// returns -1 with errno set on failure, like its POSIX namesake.
class ISaveFileSystem {
public:
    virtual ~ISaveFileSystem() = default;
    // Creates or truncates a file for writing.
    virtual int create(const std::string& path) = 0;
    virtual ssize_t write(int fd, const void* data, std::size_t size) = 0;
    virtual int fsync(int fd) = 0;
    virtual int close(int fd) = 0;
    virtual int rename(const std::string& from, const std::string& to) = 0;
    virtual int unlink(const std::string& path) = 0;
    // Makes a rename inside the folder durable.
    virtual int syncFolder(const std::string& folder) = 0;
};

// The real file system.
ISaveFileSystem& posixSaveFileSystem();

// Writes `bytes` to `target` (a native path) so that the file is either the
// old one or the complete new one whatever happens: a temporary file beside
// it is written, flushed with fsync and renamed over the target, and the
// folder is synced. The target's folder is created when missing. On failure
// the temporary file is removed, the old file is untouched and `error` says
// what failed. False on success.
bool writeFileAtomically(ISaveFileSystem& files, const std::string& target, const std::vector<std::uint8_t>& bytes,
                         std::string& error);

// Removes the temporary files that writers killed in the middle of a write
// left in `folder` (their process is gone); those of live processes stay.
void removeStaleTemporaries(const std::string& folder);

// Reads a whole file (native path) of at most `limit` bytes. False on success.
bool readWholeFile(const std::string& path, std::size_t limit, std::vector<std::uint8_t>& bytes, std::string& error);

}  // namespace selvane
