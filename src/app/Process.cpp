#include "app/Process.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "app/GameLocation.h"
#include "app/RunMainWindow.h"
#include "app/SaveFolder.h"
#include "config/CDynamicVariables.h"
#include "config/CIni.h"
#include "config/CommandLine.h"
#include "config/SystemIni.h"
#include "files/CSelvanePackFile.h"
#include "files/CharacterSet.h"
#include "files/FileSystem.h"
#include "files/NativePath.h"
#include "files/MainPackPath.h"
#include "files/PackIndex.h"
#include "files/PackKey.h"
#include "platform/ExecutablePath.h"
#include "platform/MessageBox.h"
#include "platform/SpecialFolders.h"

namespace selvane {

namespace {

// A configuration file is a few hundred bytes; anything near this size is
// not one, and reading it whole would only exhaust memory.
constexpr std::size_t kMaxSystemIniBytes = 16u << 20;

// The whole of a game file, loose or from the archives; true when it is
// missing or larger than `limit`.
bool readGameFile(const std::string& name, std::string& content, std::size_t limit) {
    CSelvanePackFile file;
    if (file.open(name)) return true;
    content.clear();
    char buffer[65536];
    for (;;) {
        const auto count = file.read(buffer, sizeof buffer);
        if (count <= 0) break;
        content.append(buffer, static_cast<std::size_t>(count));
        if (content.size() > limit) return true;
    }
    return false;
}

}  // namespace

StartupOutcome startUp(const RuntimeOptions& options, const std::string& ownExecutable,
                       SingleInstanceLock& instanceLock) {
    CDynamicVariables& store = CDynamicVariables::instance();
    const auto arguments = parseCommandLine(joinGameCommandLine(options.gameArguments));
    store.setMap("ApplicationArguments", arguments);
    setTextEncoding(TextEncoding::Utf8);
    clearNativeFolders();

    if (!options.packKeyHex.empty() && setPackIndexKeyHex(options.packKeyHex)) {
        std::fprintf(stderr, "selvane: --pack-key needs exactly 40 hex digits\n");
        return {false, 2};
    }

    // An executable of a Windows build may carry the game's archive.
    const GameLocation location = locateGame(options.gamePath, ownExecutable, isPackArchive);
    if (!location.error.empty()) {
        std::fprintf(stderr, "selvane: %s\n", location.error.c_str());
        return {false, 2};
    }
    // Relative game names resolve against the game folder. The current
    // directory is set once here, for code that expects it (Lua's io
    // library); the engine's own file access never depends on it.
    setDefaultBaseDirectory(location.gameFolder);
    setCurrentDirectory(location.gameFolder, TextEncoding::Utf8);
    setMainPackPath(location.mainPackPath);

    std::string iniText;
    if (readGameFile("system.ini", iniText, kMaxSystemIniBytes)) {
        if (iniText.size() > kMaxSystemIniBytes)
            std::fprintf(stderr, "selvane: system.ini is larger than 16 MiB; the defaults apply\n");
        applySystemIni(CIni());
    } else {
        applySystemIniText(iniText);
    }

    const std::string instanceName = store.getString("ini.PreventMultipleProcess");
    if (!instanceName.empty() && instanceLock.anotherInstanceRuns(instanceName)) return {false, 0};

    // From here on, paths inside the engine are in the game's encoding. A
    // folder name that encoding cannot hold reads back to its native form
    // through the registered folders, so the game still finds its archive and
    // nothing is created beside the folders the player has.
    const TextEncoding encoding = textEncoding();
    const auto engineForm = [encoding](const std::string& nativePath) {
        const std::string engine = utf8ToEngine(nativePath, encoding);
        registerNativeFolder(engine, encoding, nativePath);
        return engine;
    };
    const std::string gameFolder = engineForm(location.gameFolder);
    setMainPackPath(engineForm(location.mainPackPath));
    store.setString("ApplicationPath", engineForm(location.applicationPath));
    store.setString("GameDataPath", gameFolder);

    SaveFolderSettings save;
    save.gameFolder = gameFolder;
    save.nativeGameFolder = location.gameFolder;
    save.savePath = store.getString("ini.SavePath");
    save.savePathCsidl = store.getInt("ini.SavePathCSIDL");
    save.overrideFolder = options.saveDirectory;
    save.gameFolderWritable = isWritableFolder(location.gameFolder);
    const std::string saveFolder = saveFolderPath(save, encoding);
    SaveFolderSettings nativeSave = save;
    nativeSave.gameFolder = location.gameFolder;
    nativeSave.savePath = engineToUtf8(save.savePath, encoding);
    std::replace(nativeSave.savePath.begin(), nativeSave.savePath.end(), '\\', '/');
    registerNativeFolder(saveFolder, encoding, saveFolderPath(nativeSave, TextEncoding::Utf8));
    store.setString("SaveDataPath", saveFolder);
    // The folder is made with its parents; unwritable places fail silently
    // and the save data reports its own errors later.
    if (!store.getBool("ini.NoSave")) createDirectories(saveFolder, encoding);

    if (store.getBool("ini.ScreenSaver")) {
        if (arguments.contains("p") || arguments.contains("P")) return {false, 0};
        if (!arguments.contains("s") && !arguments.contains("S")) {
            const std::string title = engineToUtf8(store.getString("ini.ScreenSaverTitle"), encoding);
            if (!showMessageBox("", title, MessageBoxIcon::None)) std::fprintf(stderr, "%s\n", title.c_str());
            return {false, 0};
        }
    }
    return {true, 0};
}

int runProcess(const std::vector<std::string>& arguments) {
    RuntimeOptions options;
    std::string error;
    if (parseRuntimeOptions(arguments, options, error)) {
        std::fprintf(stderr, "selvane: %s\n", error.c_str());
        return 2;
    }
    std::error_code noDirectory;
    const std::filesystem::path startDirectory = std::filesystem::current_path(noDirectory);
    if (!noDirectory) anchorPaths(options, startDirectory.string());
    if (options.showHelp) {
        std::fputs(runtimeHelpText().c_str(), stdout);
        return 0;
    }
    if (options.showVersion) {
        std::printf("selvane %s\n", SELVANE_VERSION);
        return 0;
    }
    if (options.headless) setMessageBoxesEnabled(false);
    if (options.windowsVersion) setWindowsVersion(options.windowsVersion->first, options.windowsVersion->second);

    int exitCode = 0;
    {
        SingleInstanceLock instanceLock;
        const StartupOutcome outcome = startUp(options, executablePath(), instanceLock);
        exitCode = outcome.proceed ? runMainWindow(options) : outcome.exitCode;
    }
    CDynamicVariables::release();
    return exitCode;
}

}  // namespace selvane
