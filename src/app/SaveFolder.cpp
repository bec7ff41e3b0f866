#include "app/SaveFolder.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

#include "files/CharacterSet.h"
#include "platform/SpecialFolders.h"

namespace selvane {

namespace {

std::string shortHash(std::string_view text) {
    std::uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(hash ^ (hash >> 32)));
    return digits;
}

// folder + "/" + name, unless the folder already ends in a separator. The
// last byte alone does not tell: 表 in Shift_JIS ends in 0x5C.
std::string join(const std::string& folder, const std::string& name, TextEncoding encoding) {
    const std::size_t last = folder.size() - 1;
    if (folder.empty() || findLastCharacter(folder, '/', encoding) == last ||
        findLastCharacter(folder, '\\', encoding) == last)
        return folder + name;
    return folder + "/" + name;
}

}  // namespace

bool isWritableFolder(const std::string& nativeFolder) { return ::access(nativeFolder.c_str(), W_OK) == 0; }

std::string saveFolderPath(const SaveFolderSettings& settings, TextEncoding encoding) {
    if (!settings.overrideFolder.empty()) return utf8ToEngine(settings.overrideFolder, encoding);

    if (settings.savePath.empty()) {
        if (settings.gameFolderWritable) return settings.gameFolder;
        // A game installed where the player cannot write (a system folder, a
        // read-only medium) still gets a save folder of its own.
        const std::string data = userDataFolder();
        if (data.empty()) return settings.gameFolder;
        const std::string name = std::filesystem::path(settings.nativeGameFolder).filename().string();
        return utf8ToEngine(data + "/selvane/" + name + "-" + shortHash(settings.nativeGameFolder), encoding);
    }

    if (settings.savePathCsidl < 0) return join(settings.gameFolder, settings.savePath, encoding);
    std::string special = getSpecialFolder(settings.savePathCsidl);
    if (special.empty()) return join(settings.gameFolder, settings.savePath, encoding);
    return join(utf8ToEngine(special, encoding), settings.savePath, encoding);
}

}  // namespace selvane
