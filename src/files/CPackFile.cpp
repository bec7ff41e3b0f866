#include "files/CPackFile.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "files/FileTag.h"
#include "files/MainPackPath.h"
#include "files/NativePath.h"
#include "files/PackScramble.h"

namespace selvane {
namespace {

// The process-wide archive state: loaded indexes by normalised path, names
// known to be in no archive, and the lock for both and every index load.
struct ArchiveCaches {
    std::mutex lock;
    std::unordered_map<std::string, std::shared_ptr<const PackIndex>> loaded;
    std::unordered_set<std::string> missing;
};

ArchiveCaches& caches() {
    static ArchiveCaches instance;
    return instance;
}

// The patches of an archive: one listing of its folder, matching
// "<name>.ddd" ignoring case like every other game file (Root.pfs takes
// root.pfs.001), in ascending number (later numbers override earlier ones).
std::vector<int> patchNumbers(const std::filesystem::path& archive) {
    std::vector<int> numbers;
    const std::string folder = archive.parent_path().string();
    const std::string prefix = foldCase(archive.filename().string() + ".");
    DIR* listing = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!listing) return numbers;
    while (const dirent* item = ::readdir(listing)) {
        const std::string_view name = item->d_name;
        if (name.size() < 3) continue;
        const std::string_view digits = name.substr(name.size() - 3);
        if (foldCase(name.substr(0, name.size() - 3)) != prefix) continue;
        if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
        numbers.push_back((digits[0] - '0') * 100 + (digits[1] - '0') * 10 + (digits[2] - '0'));
    }
    ::closedir(listing);
    std::sort(numbers.begin(), numbers.end());
    // root.pfs.001 and ROOT.PFS.001 are one patch to a game made on Windows.
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

std::vector<std::string> splitName(const std::string& name, TextEncoding encoding) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t separator = findCharacter(name, '\\', encoding, start);
        if (separator == std::string::npos) break;
        parts.push_back(name.substr(start, separator - start));
        start = separator + 1;
    }
    parts.push_back(name.substr(start));
    return parts;
}

std::string joinParts(const std::vector<std::string>& parts, std::size_t from, std::size_t to) {
    std::string joined;
    for (std::size_t i = from; i < to; ++i) {
        if (i > from) joined += '\\';
        joined += parts[i];
    }
    return joined;
}

}  // namespace

CPackFile::CPackFile() {
    static std::once_flag registered;
    std::call_once(registered, [] { setClearCacheHook([] { CPackFile::clearCaches(); }); });
}

CPackFile::~CPackFile() = default;

std::shared_ptr<CFile> CPackFile::clone(bool copyState) const {
    auto copy = std::make_shared<CPackFile>();
    copyPackStateInto(*copy, copyState);
    return copy;
}

void CPackFile::copyPackStateInto(CPackFile& target, bool copyState) const {
    copyInto(target, copyState);
    target.m_raw = m_raw;
    if (copyState) {
        target.m_entry = m_entry;
        target.m_holder = m_holder;
    }
}

// Registry keys are normalised operating-system paths, so "bg.pfs" reached
// as a main archive, as a nested prefix or through another spelling is
// loaded once.
std::string CPackFile::registryKey(std::string_view archivePath) const {
    std::filesystem::path path(nativePath(archivePath, getEncoding(), baseDirectory()));
    std::error_code failure;
    const auto absolute = std::filesystem::absolute(path, failure);
    return (failure ? path : absolute).lexically_normal().string();
}

bool CPackFile::open(std::string_view name) {
    close();
    const std::string normal = replaceCharacter(name, '/', '\\', getEncoding());
    if (normal.empty() || normal.find('\0') != std::string::npos) return true;
    if (!openLoose(normal, name)) return false;
    return openInArchives(normal, name);
}

bool CPackFile::openLoose(const std::string& name, std::string_view requested) {
    auto stream = openStream(name);
    if (!stream) return true;
    setStream(std::move(stream), std::string(requested));
    // CFile::getSize would call back into this class's seek and tell.
    const std::int64_t size = CFile::seek(0, SEEK_END) == 0 ? CFile::tell() : -1;
    if (size < 0 || CFile::seek(0, SEEK_SET) != 0) {
        CFile::close();
        return true;
    }
    m_entry = CFileInfo("", 0, size);
    return false;
}

bool CPackFile::openEntry(const std::shared_ptr<const PackIndex>& index, const PackIndex::Entry& entry,
                          std::string_view requested) {
    const std::shared_ptr<const PackIndex>& holder = entry.holder ? entry.holder : index;
    FILE* handle = std::fopen(holder->nativePath.c_str(), "rb");
    if (!handle) return true;
    setStream(std::make_shared<CStream>(handle), std::string(requested));
    if (CFile::seek(entry.info.offset, SEEK_SET) != 0) {
        CFile::close();
        return true;
    }
    m_entry = entry.info;
    m_holder = holder;
    return false;
}

bool CPackFile::openInArchives(const std::string& name, std::string_view requested) {
    ArchiveCaches& state = caches();
    std::lock_guard lock(state.lock);
    const std::string main = mainPackPath();
    if (!main.empty()) {
        const auto index = loadIndexLocked(main, false);
        if (!index) {
            setMainPackPath("");  // not tried again
        } else if (const auto* entry = index->find(name)) {
            return openEntry(index, *entry, requested);
        }
    }
    if (findCharacter(name, '\\', getEncoding()) == std::string::npos) return true;
    if (state.missing.count(name)) return true;
    if (!openNested(name, requested, false) || !openNested(name, requested, true)) return false;
    state.missing.insert(name);
    return true;
}

// Nested archives: for each folder prefix of the name (shortest first), an
// archive by that name or with ".pfs" added serves the rest of the name.
// The first walk only asks indexes already loaded; the second loads them.
bool CPackFile::openNested(const std::string& name, std::string_view requested, bool load) {
    const std::vector<std::string> parts = splitName(name, getEncoding());
    auto& loaded = caches().loaded;
    for (std::size_t k = 1; k < parts.size(); ++k) {
        const std::string prefix = joinParts(parts, 0, k);
        const std::string rest = joinParts(parts, k, parts.size());
        for (const std::string& candidate : {prefix, prefix + ".pfs"}) {
            std::shared_ptr<const PackIndex> index;
            if (load) {
                index = loadIndexLocked(candidate, false);
            } else if (const auto found = loaded.find(registryKey(candidate)); found != loaded.end()) {
                index = found->second;
            }
            if (!index) continue;
            if (const auto* entry = index->find(rest)) return openEntry(index, *entry, requested);
        }
    }
    return true;
}

std::shared_ptr<const PackIndex> CPackFile::loadIndex(std::string_view archivePath, bool isPatch) {
    std::lock_guard lock(caches().lock);
    return loadIndexLocked(archivePath, isPatch);
}

std::shared_ptr<const PackIndex> CPackFile::getIndex(std::string_view archivePath) {
    return loadIndex(archivePath, false);
}

std::shared_ptr<const PackIndex> CPackFile::loadIndexLocked(std::string_view archivePath, bool isPatch) {
    if (archivePath.empty()) return nullptr;
    const std::string path = registryKey(archivePath);
    // An archive loaded on its own (as a patch, or to probe whether a file
    // carries one) must not stand in for the same archive with its patches.
    const std::string key = isPatch ? path + '\0' + "alone" : path;
    auto& loaded = caches().loaded;
    if (const auto found = loaded.find(key); found != loaded.end()) return found->second;
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) return nullptr;
    FilePackSource source(file.get());
    std::shared_ptr<PackIndex> index = readPackIndex(source, std::string(archivePath));
    if (!index) return nullptr;
    index->nativePath = path;
    if (!isPatch) {
        for (int number : patchNumbers(path)) {
            char suffix[8];
            std::snprintf(suffix, sizeof suffix, ".%03d", number);
            const auto patch = loadIndexLocked(std::string(archivePath) + suffix, true);
            if (!patch) continue;
            for (const auto& [entryName, entry] : patch->entries)
                index->entries.insert_or_assign(entryName, PackIndex::Entry{entry.info, patch});
        }
    }
    loaded.emplace(key, index);
    return index;
}

bool CPackFile::listEntries(std::string_view archivePath, std::vector<std::string>& names) {
    const auto index = getIndex(archivePath);
    if (!index) return true;
    names.clear();
    names.reserve(index->entries.size());
    for (const auto& item : index->entries) names.push_back(item.first);
    std::sort(names.begin(), names.end());
    return false;
}

void CPackFile::setRaw(bool raw) { m_raw = raw; }

std::string CPackFile::getArchiveName() const { return m_holder ? m_entry.archivePath : std::string(); }

std::int64_t CPackFile::tell() {
    const std::int64_t absolute = CFile::tell();
    if (absolute < 0) return -1;
    const std::int64_t relative = absolute - m_entry.offset;
    return relative >= 0 && relative <= m_entry.size ? relative : -1;
}

std::int64_t CPackFile::getSize() { return isOpen() ? m_entry.size : -1; }

// Every target outside the entry is refused, whatever the origin: a
// position outside would make tell() -1 and let read() run past the entry.
// A refusal answers -1, since seek callbacks (vorbisfile's) take 0 as done.
int CPackFile::seek(std::int64_t offset, int whence) {
    if (!isOpen()) return -1;
    std::int64_t target = 0;
    switch (whence) {
    case SEEK_SET: target = offset; break;
    case SEEK_CUR: {
        const std::int64_t now = tell();
        if (now < 0) return -1;
        target = now + offset;
        break;
    }
    case SEEK_END: target = m_entry.size + offset; break;
    default: return -1;
    }
    if (target < 0 || target > m_entry.size) return -1;
    return CFile::seek(m_entry.offset + target, SEEK_SET);
}

std::size_t CPackFile::read(void* buffer, std::size_t length) {
    const std::int64_t position = tell();
    if (position < 0 || !buffer) return 0;
    const auto left = static_cast<std::uint64_t>(m_entry.size - position);
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(length, left));
    const std::size_t got = CFile::read(buffer, wanted);
    if (m_holder && m_holder->scrambled && !m_raw)
        xorWithPackKey(static_cast<std::uint8_t*>(buffer), got, m_holder->dataKey, static_cast<std::uint64_t>(position));
    return got;
}

int CPackFile::close() {
    m_entry = CFileInfo();
    m_holder.reset();
    return CFile::close();
}

void CPackFile::clearCaches() {
    ArchiveCaches& state = caches();
    std::lock_guard lock(state.lock);
    state.loaded.clear();
    state.missing.clear();
}

}  // namespace selvane
