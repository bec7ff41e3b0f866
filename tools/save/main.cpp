// selvane-save: looks inside save files.
//   selvane-save dump FILE [--encoding=sjis|utf8]
//       prints a save of any kind as JSON (kind, version, every record)
//   selvane-save check --game=DIR [--save-dir=DIR] [--encoding=sjis|utf8]
//       loads every save of a game against its current scenarios and says,
//       per file, whether it loads and whether its position still exists
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "files/CharacterSet.h"
#include "platform/DeviceState.h"
#include "save/CSerializer.h"
#include "save/SaveContainer.h"
#include "save/SaveFileSystem.h"
#include "save/game/SaveReport.h"
#include "save/game/SaveRecords.h"
#include "script/CSelvane.h"
#include "script/GameFolderFactory.h"

namespace {

using namespace selvane;
using Json = nlohmann::json;

int usage() {
    std::fprintf(stderr,
                 "usage: selvane-save dump FILE [--encoding=sjis|utf8]\n"
                 "       selvane-save check --game=DIR [--save-dir=DIR] [--encoding=sjis|utf8]\n");
    return 2;
}

// Reads and decodes one save, returning true on failure with the reason in error, the same
// convention as the two calls it wraps; reading is capped at twice kMaxSaveStreamSize.
bool readSave(const std::string& path, SaveFile& file, std::string& error) {
    std::vector<std::uint8_t> bytes;
    if (readWholeFile(path, kMaxSaveStreamSize * 2, bytes, error)) return true;
    return decodeSaveFile(bytes.data(), bytes.size(), file, error);
}

int dump(const std::string& path, TextEncoding encoding) {
    SaveFile file;
    std::string error;
    if (readSave(path, file, error)) {
        std::fprintf(stderr, "selvane-save: %s: %s\n", path.c_str(), error.c_str());
        return 1;
    }
    // Every engine string in the save goes through this lambda, so the JSON text is UTF-8
    // whichever encoding the game uses.
    const Json json = saveFileToJson(file, [encoding](std::string_view text) { return engineToUtf8(text, encoding); });
    // Indents by two spaces and keeps non-ASCII characters as they are; invalid UTF-8 is replaced
    // instead of making dump throw.
    std::printf("%s\n", json.dump(2, ' ', false, Json::error_handler_t::replace).c_str());
    return 0;
}

int check(const std::string& game, const std::string& saveFolder, TextEncoding encoding) {
    // Set process-wide before the engine is built, so scenario text is read in the same encoding
    // as the save text.
    setTextEncoding(encoding);
    DeviceState devices;
    CSelvane::Subsystems subsystems;
    subsystems.files = std::make_shared<CGameFolderFileFactory>(game);
    CSelvane engine(devices, std::move(subsystems));
    engine.setLogOutput(nullptr);
    int failures = 0;
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // With the error_code overload a missing or unreadable save folder gives an empty list, so
    // check then reports nothing and exits 0.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(saveFolder, ec))
        if (entry.is_regular_file()) files.push_back(entry.path());
    // Sorting makes the report order stable across runs and platforms.
    std::sort(files.begin(), files.end());
    for (const auto& path : files) {
        SaveFile file;
        std::string error;
        std::vector<std::uint8_t> bytes;
        // Unreadable files and files without the "BOW" header are skipped silently and not counted
        // as failures.
        if (readWholeFile(path.string(), kMaxSaveStreamSize * 2, bytes, error) || bytes.size() < 3 ||
            std::string_view(reinterpret_cast<const char*>(bytes.data()), 3) != "BOW")
            continue;  // not a save
        const std::string name = std::filesystem::relative(path, saveFolder).string();
        if (decodeSaveFile(bytes.data(), bytes.size(), file, error)) {
            std::printf("%s: does not load: %s\n", name.c_str(), error.c_str());
            ++failures;
            continue;
        }
        // A save that decodes can still fail here, either by not loading against the current
        // scenarios or by naming a position that no longer exists.
        const SaveCheck result = checkSaveAgainstGame(file, engine);
        std::printf("%s: %s\n", name.c_str(), engineToUtf8(result.text, encoding).c_str());
        if (!result.loads || !result.positionFound) ++failures;
    }
    return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return usage();
    std::string game, saveFolder, encodingName = "sjis", file;
    // Starts at 1 because args[0] is the command word.
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // The substr offsets are the prefix lengths, 7 for "--game=" and 11 for "--save-dir=" and
        // "--encoding=".
        if (arg.rfind("--game=", 0) == 0) game = arg.substr(7);
        else if (arg.rfind("--save-dir=", 0) == 0) saveFolder = arg.substr(11);
        else if (arg.rfind("--encoding=", 0) == 0) encodingName = arg.substr(11);
        else if (arg.rfind("--", 0) != 0 && file.empty()) file = arg;
        else return usage();
    }
    if (encodingName != "sjis" && encodingName != "utf8") return usage();
    const TextEncoding encoding = encodingName == "utf8" ? TextEncoding::Utf8 : TextEncoding::ShiftJis;
    if (args[0] == "dump" && !file.empty()) return dump(file, encoding);
    // check takes no FILE, and without --save-dir it looks for saves in the game folder itself.
    if (args[0] == "check" && !game.empty() && file.empty())
        return check(game, saveFolder.empty() ? game : saveFolder, encoding);
    return usage();
}
