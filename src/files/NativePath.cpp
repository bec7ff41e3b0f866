/*
 * Turns engine file names into operating-system paths. nativePath swaps separators and converts
 * the encoding. It then tries the registered native folders for absolute names, and otherwise
 * walks the name with resolveBelow. resolveBelow keeps components that exist exactly and matches
 * the others against a cached folder listing keyed by foldCase. The default base, the listing
 * cache and the folder registry are process-wide, each with its own mutex, because loader threads
 * resolve names at the same time as the main thread.
 */
#include "files/NativePath.h"

#include <dirent.h>

#include <algorithm>
#include <optional>
#include <vector>
#include <locale.h>
#include <memory>
#include <mutex>
#include <unistd.h>
#include <unordered_map>
#include <wctype.h>

#include "files/CharacterSet.h"

namespace selvane {

namespace {

// Read and written only under g_baseMutex; it is handed out as a copy.
std::mutex g_baseMutex;
std::string g_defaultBase;

// folded name -> name on disk, for one folder.
using Listing = std::unordered_map<std::string, std::string>;

// Listings of the folders the lookup has visited. The image loader thread
// resolves names too, hence the lock.
class ListingCache {
public:
    // Looks the folder up under the lock, but lists the disk outside it, so a slow folder read
    // does not stall other threads resolving names.
    std::shared_ptr<const Listing> get(const std::string& directory) {
        {
            std::lock_guard lock(m_mutex);
            auto found = m_listings.find(directory);
            if (found != m_listings.end()) return found->second;
        }
        // Two threads may both list the same folder here. emplace below keeps whichever listing
        // reached the map first and returns it, so both callers get the same listing.
        auto listing = read(directory);
        std::lock_guard lock(m_mutex);
        return m_listings.emplace(directory, std::move(listing)).first->second;
    }

    // Callers still holding a listing keep it alive through its shared_ptr. Only later get calls
    // list the disk again.
    void clear() {
        std::lock_guard lock(m_mutex);
        m_listings.clear();
    }

private:
    // A folder that cannot be listed is cached as empty, so repeated probes
    // for optional files do not hit the disk again.
    static std::shared_ptr<const Listing> read(const std::string& directory) {
        auto listing = std::make_shared<Listing>();
        // An empty directory is the current directory, which matches how join leaves names
        // relative.
        DIR* folder = ::opendir(directory.empty() ? "." : directory.c_str());
        if (!folder) return listing;
        while (const dirent* entry = ::readdir(folder)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
            // The key is the folded name, so "Data" and "DATA" compete for one slot.
            auto [slot, added] = listing->emplace(foldCase(name), name);
            // Names differing only in case: take the smallest, so the choice
            // does not depend on the order the folder lists them in.
            if (!added && name < slot->second) slot->second = name;
        }
        ::closedir(folder);
        return listing;
    }

    std::mutex m_mutex;
    std::unordered_map<std::string, std::shared_ptr<const Listing>> m_listings;
};

ListingCache& listingCache() {
    static ListingCache cache;
    return cache;
}

locale_t unicodeLocale() {
    // Created once on first use; thread-safe by static initialisation. When the system has no
    // C.UTF-8 locale this is null, and non-ASCII characters are then left unchanged by upperCase.
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return locale;
}

char32_t upperCase(char32_t c) {
    // ASCII is handled without the locale: 'a' (0x61) becomes 'A' (0x41), and everything else
    // below 0x80 stays as it is.
    if (c < 0x80) return (c >= 'a' && c <= 'z') ? c - 0x20 : c;
    const locale_t locale = unicodeLocale();
    if (!locale) return c;
    return static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), locale));
}

// Writes the standard 1- to 4-byte form. For é (U+00E9) it writes 0xC0|(0xE9>>6) = 0xC3, then
// 0x80|(0xE9&0x3F) = 0xA9.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Decodes one well-formed UTF-8 sequence at `pos`; 0 when there is none.
std::size_t decodeUtf8(std::string_view text, std::size_t pos, char32_t& c) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
    const unsigned char lead = byte(0);
    // Lead bytes 0x80 to 0xC1 give length 0, so continuation bytes and the overlong two-byte leads
    // are never decoded.
    std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead <= 0xDF ? 2 : 0;
    if (length == 0 || pos + length > text.size()) return 0;
    // The lead keeps its low 7-length bits: 0xFF>>3 = 0x1F for two bytes, 0x0F for three, 0x07 for
    // four.
    c = length == 1 ? lead : lead & (0xFF >> (length + 1));
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        c = (c << 6) | (byte(i) & 0x3F);
    }
    static constexpr char32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms (E0 80 80 decodes to 0, below 0x800), values above U+10FFFF, and
    // UTF-16 surrogates. In each case the caller copies the lead byte raw.
    if (c < minimum[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    return length;
}

// An empty path never exists, so resolveBelow goes on to the listing instead of probing "".
bool exists(const std::string& path) { return !path.empty() && ::access(path.c_str(), F_OK) == 0; }

// join("/", "a") gives "/a" without a doubled slash. An empty directory leaves the name relative
// to the current directory.
std::string join(const std::string& directory, std::string_view name) {
    if (directory.empty()) return std::string(name);
    if (directory.back() == '/') return directory + std::string(name);
    return directory + "/" + std::string(name);
}

// Walks `relative` below `directory` (taken as it is), matching each
// component that is not there exactly against the folder's listing.
std::string resolveBelow(const std::string& directory, std::string_view relative) {
    // When the path exists exactly, no folder is listed at all. An empty relative returns the
    // directory itself.
    const std::string exact = join(directory, relative);
    if (relative.empty() || exists(exact)) return exact;

    std::string current = directory;
    std::size_t start = 0;
    // The `<=` lets the last component, after the final slash, be handled. For "a/b", start goes
    // 0, 2, then 4, which ends the loop.
    while (start <= relative.size()) {
        std::size_t end = relative.find('/', start);
        if (end == std::string_view::npos) end = relative.size();
        const std::string_view component = relative.substr(start, end - start);
        start = end + 1;
        // Empty components, from "//" or a trailing slash, and "." add nothing to the path.
        if (component.empty() || component == ".") continue;
        std::string candidate = join(current, component);
        // ".." is joined as written and never looked up, since no listing entry could match it.
        if (component != ".." && !exists(candidate)) {
            const auto listing = listingCache().get(current);
            const auto found = listing->find(foldCase(component));
            if (found == listing->end()) {
                // Not on disk in any case: keep the rest as written.
                return start <= relative.size() ? join(candidate, relative.substr(start)) : candidate;
            }
            candidate = join(current, found->second);
        }
        current = std::move(candidate);
    }
    // Keeps a trailing slash the caller wrote. relative cannot be empty here because that case
    // returned above.
    if (relative.back() == '/') current += '/';
    return current;
}

}  // namespace

void setDefaultBaseDirectory(std::string nativeUtf8Directory) {
    std::lock_guard lock(g_baseMutex);
    g_defaultBase = std::move(nativeUtf8Directory);
}

std::string defaultBaseDirectory() {
    std::lock_guard lock(g_baseMutex);
    return g_defaultBase;
}

// A byte that does not start valid UTF-8 is copied alone and scanning resumes at the next byte. A
// damaged byte therefore never swallows the characters after it.
std::string foldCase(std::string_view utf8) {
    std::string folded;
    folded.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        char32_t c = 0;
        const std::size_t length = decodeUtf8(utf8, pos, c);
        if (length == 0) {
            folded += utf8[pos++];
            continue;
        }
        appendUtf8(folded, upperCase(c));
        pos += length;
    }
    return folded;
}

std::string findPathIgnoringCase(std::string_view path) {
    // The leading slash is stripped and "/" becomes the base, so join produces "/a/b" rather than
    // "//a/b".
    if (!path.empty() && path.front() == '/') return resolveBelow("/", path.substr(1));
    return resolveBelow("", path);
}

namespace {

// Drops empty parts: "/a//b/" gives {"a", "b"}. Absolute and relative names therefore split alike.
std::vector<std::string> components(std::string_view path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start < path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) parts.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// The engine form (as nativePath reads it: `/` separators, UTF-8) and the
// native form of one registered folder, component by component.
struct NativeFolder {
    // Only folders of the same encoding are compared, since the lossy engine form depends on it.
    TextEncoding encoding;
    // engine and native always have the same length; registerNativeFolder refuses anything else.
    // That lets index i in one map to index i in the other.
    std::vector<std::string> engine;
    std::vector<std::string> native;
};

std::mutex g_foldersMutex;
std::vector<NativeFolder> g_folders;

// The native form of an absolute name that is, lies below or is an ancestor
// of a registered folder; nullopt for any other name.
std::optional<std::string> registeredNative(const std::string& name, TextEncoding encoding) {
    std::lock_guard lock(g_foldersMutex);
    if (g_folders.empty()) return std::nullopt;
    const std::vector<std::string> parts = components(name);
    const NativeFolder* best = nullptr;
    std::size_t bestShared = 0;
    for (const NativeFolder& folder : g_folders) {
        if (folder.encoding != encoding) continue;
        const std::size_t shared = std::min(parts.size(), folder.engine.size());
        if (!std::equal(parts.begin(), parts.begin() + shared, folder.engine.begin())) continue;
        if (!best || shared > bestShared) best = &folder, bestShared = shared;
    }
    // A name like "/" shares nothing and falls back to the plain absolute lookup.
    if (!best || bestShared == 0) return std::nullopt;
    std::string native;
    for (std::size_t i = 0; i < bestShared; ++i) native += "/" + best->native[i];
    // The name is the folder or one of its ancestors, so its native prefix is the whole answer.
    if (parts.size() <= bestShared) return native;
    std::string rest;
    for (std::size_t i = bestShared; i < parts.size(); ++i) rest += (rest.empty() ? "" : "/") + parts[i];
    // The trailing slash that components dropped is put back before resolving.
    if (name.back() == '/') rest += '/';
    return resolveBelow(native, rest);
}

}  // namespace

void registerNativeFolder(std::string_view engineFolder, TextEncoding encoding, std::string_view nativeUtf8Folder) {
    // The folder gets the same separator and UTF-8 conversion that nativePath gives names, so the
    // two forms compare component by component.
    std::string engine = replaceCharacter(engineFolder, '\\', '/', encoding);
    if (encoding != TextEncoding::Utf8) engine = engineToUtf8(engine, encoding);
    // Relative folders are refused. So is a folder whose engine form already equals the native
    // one, because nativePath reaches it unaided.
    if (engine.empty() || engine.front() != '/' || engine == nativeUtf8Folder) return;
    NativeFolder folder{encoding, components(engine), components(nativeUtf8Folder)};
    // Encodings replace characters, never separators: a folder whose forms
    // differ in depth is not the same folder.
    if (folder.engine.size() != folder.native.size()) return;
    std::lock_guard lock(g_foldersMutex);
    g_folders.push_back(std::move(folder));
}

void clearNativeFolders() {
    std::lock_guard lock(g_foldersMutex);
    g_folders.clear();
}

std::string nativePath(std::string_view engineName, TextEncoding encoding, std::string_view baseDirectory) {
    // Separators are replaced while the name is still in the engine encoding, so a trail byte
    // equal to '\' is not taken for a separator after conversion.
    std::string name = replaceCharacter(engineName, '\\', '/', encoding);
    if (encoding != TextEncoding::Utf8) name = engineToUtf8(name, encoding);
    if (!name.empty() && name.front() == '/') {
        // Registered folders are tried first: the lossy engine form of such a folder would not be
        // found on disk.
        if (auto native = registeredNative(name, encoding)) return std::move(*native);
    }
    // Absolute names ignore baseDirectory entirely.
    if (!name.empty() && name.front() == '/') return resolveBelow("/", std::string_view(name).substr(1));
    return resolveBelow(std::string(baseDirectory), name);
}

// Drops every cached listing; the next lookups read their folders from disk again.
void invalidateNameCache() { listingCache().clear(); }

}  // namespace selvane
