/*
 * Moves files between a folder and a pack archive. collectPackInputs walks a folder into a sorted
 * input list for the archive writer. extractPackArchive reads the index, checks each entry name
 * with packEntryToRelativePath, reads the entry with readPackEntry, and writes it below the target
 * folder. verifyPackArchive runs the same reads and gathers every fault. Each function returns
 * true on failure, with a message in error or problems.
 */
#include "files/PackFolder.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "files/CharacterSet.h"
#include "files/PackScramble.h"

namespace selvane {
namespace {

namespace fs = std::filesystem;
using FileHandle = std::unique_ptr<FILE, int (*)(FILE*)>;

// The handle closes itself with fclose when it leaves scope. It holds null when fopen fails, which
// callers test before use.
FileHandle openRead(const std::string& path) { return FileHandle(std::fopen(path.c_str(), "rb"), std::fclose); }

}  // namespace

bool collectPackInputs(const std::string& folder, TextEncoding encoding, std::vector<PackInput>& inputs,
                       std::string& error) {
    std::error_code failure;
    // The error_code overloads report failures in `failure` instead of throwing, so each one
    // becomes an error message.
    fs::recursive_directory_iterator walk(folder, failure), end;
    if (failure) {
        error = folder + ": " + failure.message();
        return true;
    }
    // Cleared only once the folder opened, so a folder that cannot be opened leaves the caller's
    // list as it was.
    inputs.clear();
    for (; walk != end; walk.increment(failure)) {
        if (failure) {
            error = folder + ": " + failure.message();
            return true;
        }
        if (!walk->is_regular_file()) continue;
        std::string name;
        // Each relative path component is joined with '\': sub/a.txt becomes "sub\a.txt".
        for (const auto& part : walk->path().lexically_relative(folder)) {
            if (!name.empty()) name += '\\';
            name += part.string();
        }
        if (encoding != TextEncoding::Utf8) {
            // A name fits the encoding only if converting it there and back returns the same
            // UTF-8. Anything lost in the round trip fails the whole collection.
            const std::string converted = utf8ToEngine(name, encoding);
            if (engineToUtf8(converted, encoding) != name) {
                error = name + ": the name cannot be written in the game's encoding";
                return true;
            }
            name = converted;
        }
        inputs.push_back({name, "", walk->path().string()});
    }
    // Sorting by the engine-encoded name bytes makes the order independent of the order the
    // directory walk returns files in.
    std::sort(inputs.begin(), inputs.end(), [](const PackInput& a, const PackInput& b) { return a.name < b.name; });
    return false;
}

bool readPackEntry(PackSource& source, const PackIndex& index, const PackIndex::Entry& entry, std::string& bytes) {
    // The buffer is sized from the index. A short or failed read at the entry's offset fails the
    // entry.
    bytes.assign(static_cast<std::size_t>(entry.info.size), '\0');
    if (source.readAt(entry.info.offset, bytes.data(), bytes.size())) return true;
    // The key comes from the index that holderOf returns for this entry, not necessarily from
    // `index` itself.
    const PackIndex& holder = index.holderOf(entry);
    if (holder.scrambled)
        xorWithPackKey(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size(), holder.dataKey, 0);
    return false;
}

bool packEntryToRelativePath(const std::string& name, TextEncoding encoding, std::string& relative) {
    // Split in the game's encoding, where a trail byte may equal '\'.
    const std::string slashes = replaceCharacter(name, '\\', '/', encoding);
    // Conversion happens after splitting, so the checks below see UTF-8 with '/' separators.
    const std::string text = encoding == TextEncoding::Utf8 ? slashes : engineToUtf8(slashes, encoding);
    // Empty names, absolute names and names holding a NUL byte are all refused.
    if (text.empty() || text.front() == '/' || text.find('\0') != std::string::npos) return true;
    if (text.size() >= 2 && text[1] == ':') return true;  // a drive letter
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = text.find('/', start);
        const std::string part = text.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        // Empty components catch "a//b" and a trailing '\'; ".." would climb out of the folder,
        // and "." is refused too.
        if (part.empty() || part == "." || part == "..") return true;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    // relative is written only when the name passes every check.
    relative = text;
    return false;
}

bool extractPackArchive(const std::string& archivePath, const std::string& folder, TextEncoding encoding,
                        std::string& error) {
    const FileHandle file = openRead(archivePath);
    if (!file) {
        error = archivePath + ": cannot be opened";
        return true;
    }
    FilePackSource source(file.get());
    const auto index = readPackIndex(source, archivePath);
    if (!index) {
        error = archivePath + ": not a readable archive";
        return true;
    }
    for (const auto& [name, entry] : index->entries) {
        std::string relative, bytes;
        if (packEntryToRelativePath(name, encoding, relative)) {
            error = "refusing the entry name " + name + ": it leaves the folder";
            return true;
        }
        if (readPackEntry(source, *index, entry, bytes)) {
            error = relative + ": cannot be read";
            return true;
        }
        const fs::path target = fs::path(folder) / relative;
        std::error_code failure;
        // A failure to create folders is not reported here. It shows up when the file below cannot
        // be written.
        fs::create_directories(target.parent_path(), failure);
        std::ofstream out(target, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // The flush test also catches an ofstream that never opened, since that stream is already
        // failed.
        if (!out.flush()) {
            error = target.string() + ": cannot be written";
            return true;
        }
    }
    return false;
}

bool verifyPackArchive(const std::string& archivePath, std::vector<std::string>& problems) {
    // problems may already hold entries from the caller, so the result compares against this
    // count.
    const std::size_t before = problems.size();
    const FileHandle file = openRead(archivePath);
    if (!file) {
        problems.push_back(archivePath + ": cannot be opened");
        return true;
    }
    FilePackSource source(file.get());
    // With problems passed in, each entry lying outside the file is reported as the index is read,
    // instead of being dropped silently.
    const auto index = readPackIndex(source, archivePath, &problems);
    if (!index) {
        problems.push_back(archivePath + ": no archive, or its index is damaged");
        return true;
    }
    std::string bytes;
    for (const auto& [name, entry] : index->entries)
        if (readPackEntry(source, *index, entry, bytes)) problems.push_back(name + ": cannot be read whole");
    return problems.size() != before;
}

}  // namespace selvane
