#include "files/NativePath.h"

#include <dirent.h>
#include <locale.h>
#include <memory>
#include <mutex>
#include <unistd.h>
#include <unordered_map>
#include <wctype.h>

#include "files/CharacterSet.h"

namespace selvane {

namespace {

std::mutex g_baseMutex;
std::string g_defaultBase;

// folded name -> name on disk, for one folder.
using Listing = std::unordered_map<std::string, std::string>;

// Listings of the folders the lookup has visited. The image loader thread
// resolves names too, hence the lock.
class ListingCache {
public:
    std::shared_ptr<const Listing> get(const std::string& directory) {
        {
            std::lock_guard lock(m_mutex);
            auto found = m_listings.find(directory);
            if (found != m_listings.end()) return found->second;
        }
        auto listing = read(directory);
        std::lock_guard lock(m_mutex);
        return m_listings.emplace(directory, std::move(listing)).first->second;
    }

    void clear() {
        std::lock_guard lock(m_mutex);
        m_listings.clear();
    }

private:
    // A folder that cannot be listed is cached as empty, so repeated probes
    // for optional files do not hit the disk again.
    static std::shared_ptr<const Listing> read(const std::string& directory) {
        auto listing = std::make_shared<Listing>();
        DIR* folder = ::opendir(directory.empty() ? "." : directory.c_str());
        if (!folder) return listing;
        while (const dirent* entry = ::readdir(folder)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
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
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return locale;
}

char32_t upperCase(char32_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') ? c - 0x20 : c;
    const locale_t locale = unicodeLocale();
    if (!locale) return c;
    return static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), locale));
}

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
    std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead <= 0xDF ? 2 : 0;
    if (length == 0 || pos + length > text.size()) return 0;
    c = length == 1 ? lead : lead & (0xFF >> (length + 1));
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        c = (c << 6) | (byte(i) & 0x3F);
    }
    static constexpr char32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < minimum[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    return length;
}

bool exists(const std::string& path) { return !path.empty() && ::access(path.c_str(), F_OK) == 0; }

std::string join(const std::string& directory, std::string_view name) {
    if (directory.empty()) return std::string(name);
    if (directory.back() == '/') return directory + std::string(name);
    return directory + "/" + std::string(name);
}

// Walks `relative` below `directory` (taken as it is), matching each
// component that is not there exactly against the folder's listing.
std::string resolveBelow(const std::string& directory, std::string_view relative) {
    const std::string exact = join(directory, relative);
    if (relative.empty() || exists(exact)) return exact;

    std::string current = directory;
    std::size_t start = 0;
    while (start <= relative.size()) {
        std::size_t end = relative.find('/', start);
        if (end == std::string_view::npos) end = relative.size();
        const std::string_view component = relative.substr(start, end - start);
        start = end + 1;
        if (component.empty() || component == ".") continue;
        std::string candidate = join(current, component);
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
    if (!path.empty() && path.front() == '/') return resolveBelow("/", path.substr(1));
    return resolveBelow("", path);
}

std::string nativePath(std::string_view engineName, TextEncoding encoding, std::string_view baseDirectory) {
    std::string name = replaceCharacter(engineName, '\\', '/', encoding);
    if (encoding != TextEncoding::Utf8) name = engineToUtf8(name, encoding);
    if (!name.empty() && name.front() == '/') return resolveBelow("/", std::string_view(name).substr(1));
    return resolveBelow(std::string(baseDirectory), name);
}

void invalidateNameCache() { listingCache().clear(); }

}  // namespace selvane
