/*
 * Loads the [WINDOWS] section of system.ini into the configuration store from one table that gives
 * each setting's store key, file key, type and default. applySystemIni writes the defaults in a
 * first pass and the file's values in a second, so a value present in the file wins and a missing
 * one leaves the default. After both passes it picks the engine's text encoding from ini.Charset.
 * applySystemIniText strips a byte-order mark, chooses the encoding the file is parsed in, and
 * then hands the parsed CIni to applySystemIni.
 */
#include "config/SystemIni.h"

#include "config/CDynamicVariables.h"
#include "config/Numbers.h"
#include "files/CharacterSet.h"

namespace selvane {

namespace {

enum class Kind { Int, Bool, String };

// One [WINDOWS] setting; intDefault serves Int and Bool (non-zero is true), stringDefault serves
// String.
struct Setting {
    const char* storeKey;
    const char* fileKey;
    Kind kind;
    int intDefault;
    const char* stringDefault;
    // False leaves the store key unset until the file names it.
    bool writeDefault = true;
};

// Every setting of [WINDOWS]. FONT_CACHE_SIZE has no default written: the
// font cache reads an absent value as 0.
const Setting kSettings[] = {
    {"ini.Width", "WIDTH", Kind::Int, 800, nullptr},
    {"ini.Height", "HEIGHT", Kind::Int, 600, nullptr},
    {"ini.SideCut", "SIDECUT", Kind::Bool, 0, nullptr},
    {"ini.SidePicture", "SIDE_PICTURE", Kind::String, 0, ""},
    {"ini.SurfaceCacheSize", "SURFACE_CACHE_SIZE", Kind::Int, 0, nullptr},
    {"ini.ImagePixelLimit", "IMAGE_PIXEL_LIMIT", Kind::Int, 0, nullptr, false},
    {"ini.FontCacheSize", "FONT_CACHE_SIZE", Kind::Int, 0, nullptr, false},
    {"ini.PowerSaving", "POWER_SAVING", Kind::Int, 0, nullptr},
    {"ini.Boot", "BOOT", Kind::String, 0, "main.svt"},
    {"ini.Charset", "CHARSET", Kind::String, 0, "SHIFT_JIS"},
    {"ini.NoSave", "NO_SAVE", Kind::Bool, 0, nullptr},
    {"ini.DebugMode", "DEBUG_MODE", Kind::Int, 0, nullptr},
    {"ini.DebugLevel", "DEBUG_LEVEL", Kind::Int, 0, nullptr},
    {"ini.ScreenSaver", "SCREEN_SAVER", Kind::Bool, 0, nullptr},
    {"ini.ScreenSaverTitle", "SCREEN_SAVER_TITLE", Kind::String, 0, ""},
    {"ini.SavePath", "SAVEPATH", Kind::String, 0, ""},
    {"ini.SavePathCSIDL", "SAVEPATH_CSIDL", Kind::Int, -1, nullptr},
    {"ini.Frameless", "FRAMELESS", Kind::Bool, 0, nullptr},
    {"ini.Resizable", "RESIZABLE", Kind::Bool, 0, nullptr},
    {"ini.FixedAspectRatio", "FIXED_ASPECT_RATIO", Kind::Bool, 0, nullptr},
    {"ini.ForceSoftwareRender", "FORCE_SOFTWARE_RENDER", Kind::Bool, 0, nullptr},
    {"ini.PreventMultipleProcess", "PREVENT_MULTIPLE_PROCESS", Kind::String, 0, ""},
    // The debug server listens on the loopback addresses unless an address
    // is named here; it then requires this token with every request.
    {"ini.DebugServerAddress", "DEBUG_SERVER_ADDRESS", Kind::String, 0, ""},
    {"ini.DebugServerToken", "DEBUG_SERVER_TOKEN", Kind::String, 0, ""},
    // Guards against scripts that never wait or recurse without end.
    {"ini.MaxBlocksPerFrame", "MAX_BLOCKS_PER_FRAME", Kind::Int, 1000000, nullptr},
    {"ini.MaxCallDepth", "MAX_CALL_DEPTH", Kind::Int, 10000, nullptr},
};

constexpr std::string_view kSection = "WINDOWS";

}  // namespace

void applySystemIni(const CIni& ini) {
    CDynamicVariables& store = CDynamicVariables::instance();
    for (const Setting& setting : kSettings) {
        // Settings without a written default stay absent from the store unless the second pass
        // finds them in the file.
        if (!setting.writeDefault) continue;
        switch (setting.kind) {
        case Kind::Int: store.setInt(setting.storeKey, setting.intDefault); break;
        case Kind::Bool: store.setBool(setting.storeKey, setting.intDefault != 0); break;
        case Kind::String: store.setString(setting.storeKey, setting.stringDefault); break;
        }
    }
    for (const Setting& setting : kSettings) {
        const std::string* value = ini.find(kSection, setting.fileKey);
        if (!value) continue;
        switch (setting.kind) {
        case Kind::Int:
            // An empty value such as "WIDTH=" keeps the default 800 rather than becoming 0;
            // "WIDTH=1024px" gives 1024, since atoiClamped stops at the first non-digit.
            if (!value->empty()) store.setInt(setting.storeKey, atoiClamped(*value));
            break;
        case Kind::Bool:
            if (!value->empty()) store.setBool(setting.storeKey, atoiClamped(*value) != 0);
            break;
        case Kind::String: store.setString(setting.storeKey, *value); break;
        }
    }
    // Runs after the file's values, so a CHARSET line decides it; "utf-8" in lower case, or any
    // other spelling, selects Shift_JIS.
    setTextEncoding(store.getString("ini.Charset") == "UTF-8" ? TextEncoding::Utf8 : TextEncoding::ShiftJis);
}

void applySystemIniText(std::string_view text) {
    // A byte-order mark would otherwise become part of the first line and
    // swallow the [WINDOWS] header with every setting below it.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    // The file is parsed as UTF-8 only when detect finds it to be UTF-8; otherwise the encoding
    // current before this call is used, so the CHARSET value in the file cannot affect how that
    // same file is parsed.
    const TextEncoding parseEncoding =
        detect(text, text.size()) == CharacterSet::Utf8 ? TextEncoding::Utf8 : textEncoding();
    CIni ini(parseEncoding);
    ini.parse(text);
    applySystemIni(ini);
}

}  // namespace selvane
