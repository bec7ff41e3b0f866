#include "files/FileSystem.h"

#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "files/NativePath.h"

namespace selvane {

namespace {

std::string toNative(std::string_view path, TextEncoding encoding) {
    return nativePath(path, encoding, defaultBaseDirectory());
}

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// Creates the folder of every prefix of `path` that ends before a separator.
// Errors are ignored here (the folder may exist); the caller checks the end
// result. The listing cache is cleared after each new folder so that the
// next prefix is resolved against it.
void createParentFolders(std::string_view path, TextEncoding encoding) {
    for (std::size_t pos = 0; pos < path.size(); pos += characterLength(path, pos, encoding)) {
        if (!isSeparator(path[pos]) || pos == 0) continue;
        if (::mkdir(toNative(path.substr(0, pos), encoding).c_str(), 0777) == 0) invalidateNameCache();
    }
}

bool isDirectory(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool hasZero(std::string_view path) { return path.find('\0') != std::string_view::npos; }

}  // namespace

bool createFileWithDirectories(std::string_view path, FILE** outHandle, TextEncoding encoding) {
    if (outHandle) *outHandle = nullptr;
    if (path.empty() || hasZero(path)) return true;
    createParentFolders(path, encoding);
    FILE* handle = std::fopen(toNative(path, encoding).c_str(), "wb");
    invalidateNameCache();
    if (!handle) return true;
    if (outHandle) {
        *outHandle = handle;
        return false;
    }
    return std::fclose(handle) != 0;
}

bool createDirectories(std::string_view folderPath, TextEncoding encoding) {
    if (folderPath.empty() || hasZero(folderPath)) return true;
    createParentFolders(folderPath, encoding);
    const std::string folder = toNative(folderPath, encoding);
    if (::mkdir(folder.c_str(), 0777) == 0) invalidateNameCache();
    return !isDirectory(folder);
}

bool deleteFile(std::string_view path, TextEncoding encoding) {
    if (path.empty() || hasZero(path)) return true;
    // unlink, not remove: like the Windows call games were written for, this
    // never takes away a folder, even an empty one.
    const bool failed = ::unlink(toNative(path, encoding).c_str()) != 0;
    const int error = errno;  // callers tell a missing file from a refusal
    invalidateNameCache();
    errno = error;
    return failed;
}

bool setCurrentDirectory(std::string_view path, TextEncoding encoding) {
    if (path.empty() || hasZero(path)) return true;
    const bool failed = ::chdir(toNative(path, encoding).c_str()) != 0;
    // Relative folders in the listing cache now name other folders.
    invalidateNameCache();
    return failed;
}

}  // namespace selvane
