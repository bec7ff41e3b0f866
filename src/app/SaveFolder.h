#pragma once

#include <string>

#include "files/TextEncoding.h"

namespace selvane {

struct SaveFolderSettings {
    std::string gameFolder;        // engine encoding
    std::string nativeGameFolder;  // the same folder as a UTF-8 path
    std::string savePath;          // ini.SavePath (engine encoding)
    int savePathCsidl = -1;        // ini.SavePathCSIDL
    std::string overrideFolder;    // --save-dir (UTF-8), "" when not given
    bool gameFolderWritable = true;
};

// Whether this process may create files in a folder (UTF-8 path).
bool isWritableFolder(const std::string& nativeFolder);

// The save folder ("SaveDataPath") in the engine encoding:
// - --save-dir when given;
// - SAVEPATH empty: the game folder, or, when the game folder is not
//   writable, $XDG_DATA_HOME/selvane/<folder name>-<hash of its path>;
// - SAVEPATH_CSIDL negative: the game folder / SAVEPATH;
// - otherwise the special folder / SAVEPATH, the game folder standing in for a
//   special folder that cannot be determined (never the file system's root).
std::string saveFolderPath(const SaveFolderSettings& settings, TextEncoding encoding);

}  // namespace selvane
