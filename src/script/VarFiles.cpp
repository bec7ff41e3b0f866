/*
 * Answers file questions for scenario variables: whether a game or save file exists, a save file's
 * modification time, and a game file's CRC-32 with its text form. Loose names are first checked
 * with stat through nativePath. openGameFile then goes through the file factory, refusing names
 * that exist on disk but are not regular files.
 */
#include "script/VarFiles.h"

#include <sys/stat.h>
#include <zlib.h>

#include <cstdio>
#include <vector>

#include "files/File.h"
#include "files/NativePath.h"
#include "script/VarDates.h"

namespace selvane {

namespace {

enum class Loose { Missing, Regular, Other };

Loose looseKind(std::string_view file, TextEncoding encoding, std::string_view folder) {
    // Empty names and names with an embedded NUL count as missing, since c_str would cut them
    // short.
    if (file.empty() || file.find('\0') != std::string_view::npos) return Loose::Missing;
    struct stat info {};
    if (::stat(nativePath(file, encoding, folder).c_str(), &info) != 0) return Loose::Missing;
    return S_ISREG(info.st_mode) ? Loose::Regular : Loose::Other;
}

// Opens a game file, refusing a loose name that is no regular file before
// the open could block on it.
std::shared_ptr<CFile> openGameFile(CFileFactory& files, std::string_view file, TextEncoding encoding) {
    auto opened = files.create();
    if (!opened) return nullptr;
    opened->setEncoding(encoding);
    // A missing loose file still goes to the factory's open; only directories and other
    // non-regular entries stop here.
    if (looseKind(file, encoding, opened->baseDirectory()) == Loose::Other) return nullptr;
    if (opened->open(file)) return nullptr;
    return opened;
}

}  // namespace

bool gameFileExists(CFileFactory& files, std::string_view file, TextEncoding encoding, std::string_view saveFolder) {
    // A regular file in the save folder wins before the factory is asked.
    if (!saveFolder.empty() && looseKind(file, encoding, saveFolder) == Loose::Regular) return true;
    return openGameFile(files, file, encoding) != nullptr;
}

std::optional<std::tm> saveFileUpdateTime(std::string_view file, TextEncoding encoding, std::string_view saveFolder) {
    if (file.empty() || file.find('\0') != std::string_view::npos) return std::nullopt;
    struct stat info {};
    if (::stat(nativePath(file, encoding, saveFolder).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    return localTime(info.st_mtime);
}

std::optional<std::uint32_t> gameFileCrc(CFileFactory& files, std::string_view file, TextEncoding encoding) {
    auto pack = openGameFile(files, file, encoding);
    if (!pack) return std::nullopt;
    constexpr std::size_t kChunk = 1048576;
    std::vector<unsigned char> buffer(kChunk);
    // crc32 with Z_NULL returns the starting value, and each chunk of up to 1 MiB extends it until
    // read returns 0.
    uLong crc = crc32(0L, Z_NULL, 0);
    for (std::size_t got; (got = pack->read(buffer.data(), buffer.size())) > 0;) {
        crc = crc32(crc, buffer.data(), static_cast<uInt>(got));
    }
    return static_cast<std::uint32_t>(crc);
}

std::string formatCrc(std::uint32_t crc, bool zeroX, bool capitals) {
    char buffer[16];
    // No zero padding: 255 with both flags gives "0xFF", and the prefix stays lowercase.
    std::snprintf(buffer, sizeof buffer, capitals ? "%X" : "%x", static_cast<unsigned>(crc));
    return (zeroX ? "0x" : "") + std::string(buffer);
}

}  // namespace selvane
