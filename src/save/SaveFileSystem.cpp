/*
 * Writes save files by writing a hidden temporary beside the target, flushing it and renaming it
 * over the target, so the target is either the old file or the whole new one. Every file operation
 * goes through ISaveFileSystem, which PosixSaveFileSystem maps onto POSIX calls, so another
 * implementation can be substituted. removeStaleTemporaries deletes temporaries left by processes
 * that no longer exist, and readWholeFile reads a file up to a size cap. Failures return true with
 * a message in `error`.
 */
#include "save/SaveFileSystem.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace selvane {

namespace {

class PosixSaveFileSystem final : public ISaveFileSystem {
public:
    int create(const std::string& path) override {
        // O_TRUNC makes a reused temporary name start empty; mode 0644 is further reduced by the
        // umask.
        return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    }
    ssize_t write(int fd, const void* data, std::size_t size) override { return ::write(fd, data, size); }
    int fsync(int fd) override { return ::fsync(fd); }
    int close(int fd) override { return ::close(fd); }
    int rename(const std::string& from, const std::string& to) override { return ::rename(from.c_str(), to.c_str()); }
    int unlink(const std::string& path) override { return ::unlink(path.c_str()); }
    int syncFolder(const std::string& folder) override {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return -1;
        const int result = ::fsync(fd);
        // Kept so that close cannot overwrite the fsync error the caller reports.
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return result;
    }
};

std::string failure(const char* step, const std::string& path, int error) {
    return std::string(step) + " " + path + ": " + std::strerror(error);
}

}  // namespace

ISaveFileSystem& posixSaveFileSystem() {
    static PosixSaveFileSystem files;
    return files;
}

bool writeFileAtomically(ISaveFileSystem& files, const std::string& target, const std::vector<std::uint8_t>& bytes,
                         std::string& error) {
    // Atomic so that concurrent writes in one process get distinct names.
    static std::atomic<unsigned> counter{0};
    const std::filesystem::path targetPath(target);
    const std::string folder = targetPath.has_parent_path() ? targetPath.parent_path().string() : std::string(".");
    std::error_code ignored;
    // Errors are ignored here; a folder that still does not exist surfaces as a create failure
    // below.
    std::filesystem::create_directories(folder, ignored);
    // Hidden and unique per process and write, beside the target so that the
    // rename stays inside one file system.
    const std::string temporary = folder + "/." + targetPath.filename().string() + "." + std::to_string(::getpid()) +
                                  "." + std::to_string(counter++) + ".tmp";
    const int fd = files.create(temporary);
    if (fd < 0) {
        error = failure("cannot create", temporary, errno);
        return true;
    }
    const auto abandon = [&](const char* step) {
        // errno is captured first because close and unlink may change it.
        const int code = errno;
        files.close(fd);
        files.unlink(temporary);
        error = failure(step, temporary, code);
        return true;
    };
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = files.write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of zero bytes would loop forever, so it is reported as an I/O error.
            if (n == 0) errno = EIO;
            return abandon("cannot write");
        }
        written += std::size_t(n);
    }
    // The contents must be on disk before the rename makes the target point at them.
    if (files.fsync(fd) != 0) return abandon("cannot flush");
    // A failing close can report a delayed write error, so the temporary is discarded rather than
    // renamed.
    if (files.close(fd) != 0) {
        const int code = errno;
        files.unlink(temporary);
        error = failure("cannot close", temporary, code);
        return true;
    }
    // On failure the old target stays as it was.
    if (files.rename(temporary, target) != 0) {
        const int code = errno;
        files.unlink(temporary);
        error = failure("cannot replace", target, code);
        return true;
    }
    // The new file is in place; a folder that cannot be synced only risks
    // the rename after a power loss, so it is not reported as a failure.
    files.syncFolder(folder);
    return false;
}

void removeStaleTemporaries(const std::string& folder) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        // ".NAME.PID.N.tmp", as writeFileAtomically names them.
        const std::string name = entry.path().filename().string();
        if (name.size() < 8 || name.front() != '.' || !name.ends_with(".tmp")) continue;
        const std::string stem = name.substr(0, name.size() - 4);
        // Parsing from the end lets the target name contain dots: ".save.dat.1234.7.tmp" yields
        // pid 1234.
        const std::size_t counterDot = stem.rfind('.');
        if (counterDot == std::string::npos || counterDot == 0) continue;
        const std::size_t pidDot = stem.rfind('.', counterDot - 1);
        if (pidDot == std::string::npos || pidDot == 0) continue;
        const std::string pidText = stem.substr(pidDot + 1, counterDot - pidDot - 1);
        // At most 9 digits, so stol and pid_t cannot overflow.
        if (pidText.empty() || pidText.find_first_not_of("0123456789") != std::string::npos || pidText.size() > 9)
            continue;
        const pid_t pid = pid_t(std::stol(pidText));
        // Signal 0 only probes; a file is removed only when ESRCH says no such process exists, so
        // this process's own temporaries and those of processes it may not signal are kept.
        if (pid <= 0 || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
        std::filesystem::remove(entry.path(), error);
    }
}

bool readWholeFile(const std::string& path, std::size_t limit, std::vector<std::uint8_t>& bytes, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = failure("cannot open", path, errno);
        return true;
    }
    std::vector<std::uint8_t> data;
    std::uint8_t buffer[65536];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        // Checked before appending, so memory never grows past `limit`.
        if (data.size() + n > limit) {
            std::fclose(file);
            error = path + ": the file is too large for a save";
            return true;
        }
        data.insert(data.end(), buffer, buffer + n);
    }
    const bool bad = std::ferror(file) != 0;
    std::fclose(file);
    if (bad) {
        // fread errors do not reliably set errno, so EIO is reported.
        error = failure("cannot read", path, EIO);
        return true;
    }
    // `bytes` is replaced only after a complete read.
    bytes = std::move(data);
    return false;
}

}  // namespace selvane
