/*
 * Resolves the --game option into a game folder, the game's executable and its main pack archive.
 * locateGame first settles the folder: the named folder, the named file's folder, or our
 * executable's folder. It lists that folder's regular files once through filesOf, then picks the
 * application and the main pack from that sorted list with findInFolder.
 */
#include "app/GameLocation.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace selvane {

namespace fs = std::filesystem;

namespace {

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return text;
}

// Regular files of a folder by lower-cased name, sorted by name.
std::vector<fs::path> filesOf(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code error;
    // A folder that cannot be read, or an error partway through, ends the listing silently with
    // whatever was gathered so far.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code kindError;
        if (it->is_regular_file(kindError)) files.push_back(it->path());
    }
    // Paths compare case-sensitively, so "B.exe" sorts before "a.exe"; "first by name" below means
    // this order.
    std::sort(files.begin(), files.end());
    return files;
}

// The file of that name in the folder, exact first, then ignoring ASCII case.
std::string findInFolder(const std::vector<fs::path>& files, const std::string& name) {
    for (const auto& file : files)
        if (file.filename() == name) return file.string();
    const std::string wanted = lower(name);
    for (const auto& file : files)
        if (lower(file.filename().string()) == wanted) return file.string();
    // An empty result means no match; callers test empty().
    return {};
}

std::string extensionOf(const fs::path& path) { return lower(path.extension().string()); }

// Only '/' is stripped, and a lone "/" root is kept.
std::string withoutTrailingSeparator(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

GameLocation locateGame(const std::string& gameOption, const std::string& ownExecutable,
                        const std::function<bool(const std::string&)>& carriesArchive) {
    GameLocation location;
    std::error_code error;
    fs::path named;  // the file --game names, if it names a file

    if (gameOption.empty()) {
        location.gameFolder = fs::path(ownExecutable).parent_path().string();
    } else {
        const fs::path target = fs::absolute(gameOption, error).lexically_normal();
        if (fs::is_directory(target, error)) {
            location.gameFolder = target.string();
        } else if (fs::is_regular_file(target, error)) {
            named = target;
            location.gameFolder = target.parent_path().string();
        } else {
            location.error = "the game \"" + gameOption + "\" is neither a folder nor a file";
            return location;
        }
    }
    location.gameFolder = withoutTrailingSeparator(location.gameFolder);
    const auto files = filesOf(location.gameFolder);

    // The application: the named executable, else the Windows build's
    // executable in the folder, else ourselves.
    if (!named.empty() && extensionOf(named) != ".pfs") {
        location.applicationPath = named.string();
    } else {
        std::vector<fs::path> executables;
        for (const auto& file : files)
            if (extensionOf(file) == ".exe") executables.push_back(file);
        for (const auto& exe : executables) {
            // A stem match ignores case, so "Game.exe" pairs with "game.PFS".
            if (!findInFolder(files, exe.stem().string() + ".pfs").empty()) {
                location.applicationPath = exe.string();
                break;
            }
        }
        // The archive probe runs only when a callback was passed.
        if (location.applicationPath.empty() && carriesArchive) {
            for (const auto& exe : executables) {
                if (carriesArchive(exe.string())) {
                    location.applicationPath = exe.string();
                    break;
                }
            }
        }
        if (location.applicationPath.empty() && !executables.empty())
            location.applicationPath = executables.front().string();
        // Our own executable may lie outside gameFolder.
        if (location.applicationPath.empty()) location.applicationPath = ownExecutable;
    }

    // Any named file, .pfs or not, is the main pack, and the folder search is skipped.
    if (!named.empty()) {
        location.mainPackPath = named.string();
        return location;
    }
    location.mainPackPath = findInFolder(files, fs::path(location.applicationPath).stem().string() + ".pfs");
    if (location.mainPackPath.empty()) location.mainPackPath = findInFolder(files, "root.pfs");
    // The application itself is the last resort, even when it is our own executable; nothing
    // checks that it carries an archive.
    if (location.mainPackPath.empty()) location.mainPackPath = location.applicationPath;
    return location;
}

}  // namespace selvane
