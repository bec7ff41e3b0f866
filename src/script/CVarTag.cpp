/*
 * Carries out the `var` tag: run reads `name`, stores `data` directly when it is present, and
 * otherwise dispatches on `system` to a helper that computes a result and writes it into the
 * host's variable store. Array results follow the name.size plus name.0, name.1, ... convention;
 * setArray writes it and implode reads it back. Queries that need a window, message layers, sound
 * or a display ask the host, and when the host has none they set nothing or report a script error.
 * Bad attributes either leave the target untouched or go to scriptError with one of the fixed
 * messages.
 */
#include "script/CVarTag.h"

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "config/CDynamicVariables.h"
#include "files/CharacterSet.h"
#include "font/InstalledFonts.h"
#include "script/Explode.h"
#include "script/VarDates.h"
#include "script/VarEncoders.h"
#include "script/VarFiles.h"
#include "script/VarStrings.h"
#include "script/WindowsNumbers.h"

namespace selvane {

namespace {

// Fixed messages handed to scriptError: the first two for substr failures, the other three for the
// convert_encoding checks.
constexpr const char* kNegativeRange = "positionパラメータまたはlengthパラメータに負の値が設定されています。";
constexpr const char* kRangePastEnd = "positionパラメータとlengthパラメータの合計が、sourceパラメータの長さを超えています。";
constexpr const char* kNoTarget = "変換先文字コード(to)の指定がありません。";
constexpr const char* kNoSource = "変換元(source)の指定がありません。";
constexpr const char* kBadTarget = "変換先文字コード(to)の指定が不正です。";
// The sound query answers with this when the engine has no sound.
constexpr const char* kUnbuiltQuery = "未実装の機能です。";
// Limit passed to detect when `from` names no known character set.
constexpr std::size_t kDetectLimit = 8192;

int number(const CScriptBlock& block, std::string_view name) { return strtolWindows(block.get(name), 10); }

// A flag is on when it is present with any text other than exactly "0", so "00" or "false" also
// count as on.
bool isOn(const CScriptBlock& block, std::string_view name) {
    const std::string* value = block.find(name);
    return value && *value != "0";
}

// "0" or absent: bytes; "1": characters; anything else: no mode at all.
enum class Mode { Bytes, Characters, Invalid };
Mode modeOf(const CScriptBlock& block) {
    const std::string* value = block.find("mode");
    if (!value || *value == "0") return Mode::Bytes;
    return *value == "1" ? Mode::Characters : Mode::Invalid;
}

// The four names match case-sensitively, and anything else, an absent value included, yields
// Unknown; the caller treats Unknown as "detect" for the source and as an error for the target.
CharacterSet namedSet(std::string_view name) {
    if (name == "sjis") return CharacterSet::ShiftJis;
    if (name == "euc") return CharacterSet::EucJp;
    if (name == "jis") return CharacterSet::Jis;
    if (name == "utf8") return CharacterSet::Utf8;
    return CharacterSet::Unknown;
}

}  // namespace

// Seeds with the current time truncated to 32 bits, so two tags built in the same second draw the
// same sequence.
CVarTag::CVarTag(IVarHost& host) : CVarTag(host, static_cast<std::uint32_t>(std::time(nullptr))) {}

// m_ownRandom is declared before m_random, so it is constructed before the reference is bound to
// it.
CVarTag::CVarTag(IVarHost& host, std::uint32_t seed)
    : m_host(host), m_variables(host.variables()), m_ownRandom(seed), m_random(m_ownRandom) {}

// m_ownRandom stays default-seeded and unused here, and the shared generator must outlive this
// tag.
CVarTag::CVarTag(IVarHost& host, std::mt19937& generator)
    : m_host(host), m_variables(host.variables()), m_random(generator) {}

void CVarTag::run(const CScriptBlock& block) {
    const std::string name = block.get("name");
    // `data` wins over `system`: the assignment goes through setString, so an equal value changes
    // nothing and a "g." name raises the global-changed flag.
    if (const std::string* data = block.find("data")) {
        m_variables.setString(name, *data);
        return;
    }
    const std::string system = block.get("system");
    const TextEncoding encoding = m_host.encoding();
    const std::string source = block.get("source");
    if (system == "var_exist") {
        const std::string target = block.get("target");
        // With `local` on, only the top frame is asked and no frame gives 0; otherwise find looks
        // in the top frame and then in the main store.
        CSelvaneVariables* frame = isOn(block, "local") ? m_variables.topFrame() : &m_variables;
        m_variables.setInt(name, frame && frame->find(target) ? 1 : 0);
    } else if (system == "delete") {
        // Removes the exact name, or, if that name does not exist, every name under name + ".";
        // see CVariables::removeNames.
        m_variables.remove(name);
    } else if (system == "array") {
        // Only the size is reset; existing elements name.0, name.1, ... stay in the store.
        m_variables.setInt(name + ".size", 0);
    } else if (system == "random") {
        random(block, name);
    } else if (system == "length") {
        length(block, name);
    } else if (system == "find") {
        m_variables.setInt(name, findText(source, block.get("string")));
    } else if (system == "substr") {
        substr(block, name);
    } else if (system == "implode") {
        implode(block, name);
    } else if (system == "explode") {
        explode(block, name);
    } else if (system == "convert_encoding") {
        convertEncoding(block, name);
    } else if (system == "to_utf8") {
        m_variables.setString(name, sjisToUtf8(source));
    } else if (system == "to_sjis") {
        m_variables.setString(name, utf8ToSjis(source));
    } else if (system == "character_reference_to_utf8") {
        m_variables.setString(name, characterReferenceToUtf8(source));
    } else if (system == "url_encode") {
        m_variables.setString(name, urlEncode(source));
    } else if (system == "url_decode") {
        m_variables.setString(name, urlDecode(source));
    } else if (system == "base64_encode") {
        m_variables.setString(name, base64Encode(source));
    } else if (system == "hmac_sha1_base64") {
        m_variables.setString(name, hmacSha1Base64(block.get("message"), block.get("key")));
    } else if (system == "date") {
        date(block, name);
    } else if (system == "unixtime") {
        m_variables.setInt(name, static_cast<std::int32_t>(std::time(nullptr)));
    } else if (system == "os") {
        // Scripts branch on this; the games were made for Windows.
        m_variables.setString(name, "windows");
    } else if (system == "screen_width") {
        m_variables.setInt(name, CDynamicVariables::instance().getInt("ini.Width"));
    } else if (system == "screen_height") {
        m_variables.setInt(name, CDynamicVariables::instance().getInt("ini.Height"));
    } else if (system == "fullscreen") {
        m_variables.setInt(name, m_host.isFullscreen() ? 1 : 0);
    } else if (system == "minimize") {
        m_variables.setInt(name, m_host.isMinimized() ? 1 : 0);
    } else if (system == "file_exists" || system == "file_exist") {
        const std::string saveFolder = isOn(block, "save") ? CDynamicVariables::instance().getString("SaveDataPath") : "";
        m_variables.setInt(name, gameFileExists(m_host.files(), block.get("file"), encoding, saveFolder) ? 1 : 0);
    } else if (system == "file_update_time") {
        fileUpdateTime(block, name);
    } else if (system == "file_crc") {
        fileCrc(block, name);
    } else if (system == "get_exe_parameter") {
        exeParameters(name);
    } else if (system == "get_font") {
        fonts(block, name);
    } else if (system == "get_message_tags" || system.starts_with("get_message_layer_")) {
        messageQuery(block, system, name);
    } else if (system == "get_sound_info") {
        if (m_host.soundInfo(block.find("id"), name)) m_host.scriptError(block, kUnbuiltQuery);
    } else if (system == "get_layer_info") {
        layerInfo(block, name);
    } else if (system == "get_backlog_size" || system == "get_backlog_tags") {
        // Any other `system` value, an absent one included, sets nothing.
        backlogQuery(block, system, name);
    }
}

void CVarTag::messageQuery(const CScriptBlock& block, const std::string& system, const std::string& name) {
    IRunnerMessageLayers* messages = m_host.messages();
    // Without message layers every message query sets nothing, and a failing host call leaves the
    // target as it was.
    if (!messages) return;
    if (system == "get_message_tags") {
        std::vector<std::string> texts;
        if (!messages->pageTags(block.get("id"), isOn(block, "allfont"), texts)) return;
        setArray(name, texts);
        return;
    }
    float width = 0, height = 0, lastLine = 0;
    if (!messages->textExtent(width, height, lastLine)) return;
    // The cast cuts extents toward zero, so 12.9 becomes 12. An unknown get_message_layer_ suffix
    // still calls textExtent but sets nothing.
    if (system == "get_message_layer_width") m_variables.setInt(name, static_cast<int>(width));
    else if (system == "get_message_layer_height") m_variables.setInt(name, static_cast<int>(height));
    else if (system == "get_message_layer_line_width") m_variables.setInt(name, static_cast<int>(lastLine));
}

// The page is compared as an unsigned number: a negative one is no page.
void CVarTag::backlogQuery(const CScriptBlock& block, const std::string& system, const std::string& name) {
    IRunnerMessageLayers* messages = m_host.messages();
    if (!messages) return;
    const std::int32_t count = messages->backlogPageCount();
    // A negative page count from the host means there is no backlog, so both queries set nothing.
    if (count < 0) return;
    if (system == "get_backlog_size") {
        m_variables.setInt(name, count);
        return;
    }
    std::vector<std::string> texts;
    // atoi gives 0 for text that is not a number, so a missing or malformed `page` asks for page
    // 0.
    const auto page = static_cast<std::uint32_t>(std::atoi(block.get("page").c_str()));
    if (!messages->backlogPageTags(page, isOn(block, "allfont"), texts)) return;
    setArray(name, texts);
}

// min + (draw mod (max - min + 1)), computed in 64 bits: an absent bound
// reads as 0 like every numeric attribute, and a range that is empty (max =
// min - 1, a division by zero) or a result that leaves 32 bits sets nothing.
void CVarTag::random(const CScriptBlock& block, const std::string& name) {
    const int r = draw();
    // With neither bound the raw draw is stored; if only one bound is given, the other reads as 0.
    if (!block.has("min") && !block.has("max")) {
        m_variables.setInt(name, r);
        return;
    }
    const std::int64_t low = number(block, "min");
    const std::int64_t range = static_cast<std::int64_t>(number(block, "max")) - low + 1;
    if (range == 0) return;
    // Example: min 1 and max 6 give range 6; a draw of 65535 yields 65535 % 6 = 3, so 4 is stored.
    const std::int64_t value = low + r % range;
    if (value < INT32_MIN || value > INT32_MAX) return;
    m_variables.setInt(name, static_cast<std::int32_t>(value));
}

void CVarTag::length(const CScriptBlock& block, const std::string& name) {
    const std::string source = block.get("source");
    switch (modeOf(block)) {
    // Byte mode counts the raw bytes of `source` whatever the encoding, while character mode
    // counts with the host encoding.
    case Mode::Bytes: m_variables.setInt(name, static_cast<std::int32_t>(source.size())); break;
    case Mode::Characters:
        m_variables.setInt(name, static_cast<std::int32_t>(characterCount(source, m_host.encoding())));
        break;
    case Mode::Invalid: break;
    }
}

void CVarTag::substr(const CScriptBlock& block, const std::string& name) {
    const Mode mode = modeOf(block);
    // An invalid mode returns before the range is checked, so it reports no error.
    if (mode == Mode::Invalid) return;
    std::string result;
    switch (substrText(block.get("source"), number(block, "position"), number(block, "length"),
                       mode == Mode::Characters, m_host.encoding(), result)) {
    // Both failures report a script error and leave the target unchanged.
    case SubstrFailure::Negative: m_host.scriptError(block, kNegativeRange); return;
    case SubstrFailure::PastEnd: m_host.scriptError(block, kRangePastEnd); return;
    case SubstrFailure::None: m_variables.setString(name, result); return;
    }
}

void CVarTag::implode(const CScriptBlock& block, const std::string& name) {
    const std::string* source = block.find("source");
    if (!source) return;
    const std::string* delimiter = block.find("delimiter");
    // `source` names an array whose .size is read first, then .0 up to .size-1; getString looks in
    // the top frame first, so local arrays are joined too.
    const std::int32_t count = m_variables.getInt(*source + ".size");
    std::string joined;
    for (std::int32_t i = 0; i < count; ++i) {
        // A present delimiter is used even when it is empty; only an absent one falls back to ",".
        if (i > 0) joined += delimiter ? *delimiter : std::string(",");
        // A missing element joins as the empty string, so .size 3 with only .0 = "a" and .2 = "c"
        // set gives "a,,c".
        joined += m_variables.getString(*source + "." + std::to_string(i));
    }
    // A size of zero or less stores the empty string.
    m_variables.setString(name, joined);
}

void CVarTag::explode(const CScriptBlock& block, const std::string& name) {
    const std::string* source = block.find("source");
    if (!source) return;
    const std::string* delimiter = block.find("delimiter");
    const std::string* escape = block.find("escape");
    // The defaults are "," as delimiter and a backslash as escape, and the split uses the host
    // encoding.
    setArray(name, selvane::explode(*source, delimiter ? *delimiter : ",", escape ? *escape : "\\", m_host.encoding()));
}

void CVarTag::setArray(const std::string& name, const std::vector<std::string>& items) {
    // Elements past the new size left over from an earlier array under this name stay in place;
    // implode reads only up to .size.
    m_variables.setInt(name + ".size", static_cast<std::int32_t>(items.size()));
    for (std::size_t i = 0; i < items.size(); ++i) m_variables.setString(name + "." + std::to_string(i), items[i]);
}

void CVarTag::convertEncoding(const CScriptBlock& block, const std::string& name) {
    const std::string* to = block.find("to");
    const std::string* source = block.find("source");
    // The checks run in this order: missing `to`, missing `source`, then a `to` naming no known
    // set; `from` never causes an error.
    if (!to) return m_host.scriptError(block, kNoTarget);
    if (!source) return m_host.scriptError(block, kNoSource);
    CharacterSet from = namedSet(block.get("from"));
    // An absent or unknown `from` makes detect guess the source set from `source`, limited by
    // kDetectLimit.
    if (from == CharacterSet::Unknown) from = detect(*source, kDetectLimit);
    const CharacterSet target = namedSet(*to);
    if (target == CharacterSet::Unknown) return m_host.scriptError(block, kBadTarget);
    m_variables.setString(name, convert(*source, from, target));
}

// A time the C library cannot break down sets nothing.
void CVarTag::date(const CScriptBlock& block, const std::string& name) {
    // `unixtime` goes through number, so it is limited to the int range; without it the current
    // time is used.
    const std::int64_t seconds = block.has("unixtime") ? number(block, "unixtime") : std::time(nullptr);
    const auto time = localTime(seconds);
    if (!time) return;
    // tm_year counts from 1900 and tm_mon from 0, hence the offsets; the six fields land under
    // name + ".year" and so on.
    m_variables.setInt(name + ".year", time->tm_year + 1900);
    m_variables.setInt(name + ".month", time->tm_mon + 1);
    m_variables.setInt(name + ".day", time->tm_mday);
    m_variables.setInt(name + ".hour", time->tm_hour);
    m_variables.setInt(name + ".minute", time->tm_min);
    m_variables.setInt(name + ".second", time->tm_sec);
}

// Written straight into the main store: no equal-value test and no
// global-changed flag, as games have always seen it.
void CVarTag::fileUpdateTime(const CScriptBlock& block, const std::string& name) {
    const TextEncoding encoding = m_host.encoding();
    const auto time =
        saveFileUpdateTime(block.get("file"), encoding, CDynamicVariables::instance().getString("SaveDataPath"));
    // The file is looked up in the save folder; when it has no time, the text of the `noexist`
    // attribute is stored instead.
    const std::string text = time ? formatFileTime(block.get("format"), *time, encoding) : block.get("noexist");
    m_variables.CVariables::setString(name, text);
}

void CVarTag::fileCrc(const CScriptBlock& block, const std::string& name) {
    const auto crc = gameFileCrc(m_host.files(), block.get("file"), m_host.encoding());
    // Without a CRC the empty string is stored, and `zerox` and `caps` pick the formatting.
    m_variables.setString(name, crc ? formatCrc(*crc, isOn(block, "zerox"), isOn(block, "caps")) : std::string());
}

void CVarTag::exeParameters(const std::string& name) {
    // Each argument lands under name + "." + key; no .size is written, so implode cannot join
    // these.
    for (const auto& [key, value] : CDynamicVariables::instance().getMap("ApplicationArguments")) {
        m_variables.setString(name + "." + key, value);
    }
}

// The vertical list holds the "@" faces the font back-end draws turned.
void CVarTag::fonts(const CScriptBlock& block, const std::string& name) {
    std::vector<std::string> names = installedJapaneseFontFamilies(isOn(block, "monospace"), isOn(block, "vertical"));
    if (m_host.encoding() == TextEncoding::ShiftJis) {
        // Names are converted to Shift JIS only when the game runs in that encoding.
        for (std::string& font : names) font = utf8ToSjis(font);
    }
    setArray(name, names);
}

// The thirteen fields in their order, under prefix + "." + field.
namespace {
void setLayerFields(CSelvaneVariables& variables, const std::string& prefix, const LayerInfo& info) {
    const std::pair<const char*, int> fields[] = {
        {"left", info.left},         {"top", info.top},
        {"width", info.width},       {"height", info.height},
        {"alpha", info.alpha},       {"xscale", info.xscale},
        {"yscale", info.yscale},     {"rotate", info.rotate},
        {"layermode", info.layermode}, {"negative", info.negative},
        {"grayscale", info.grayscale}, {"colormultiply", info.colormultiply},
        {"visible", info.visible},
    };
    for (const auto& [field, value] : fields) variables.setInt(prefix + "." + field, value);
}
}  // namespace

void CVarTag::layerInfo(const CScriptBlock& block, const std::string& name) {
    IRunnerDisplay* display = m_host.display();
    if (!display) return;
    // With `id`, one layer's fields go straight under `name`, with no .id or .size; an unknown
    // layer sets nothing.
    if (const std::string* id = block.find("id")) {
        LayerInfo info;
        if (display->layerInfo(*id, info)) setLayerFields(m_variables, name, info);
        return;
    }
    const auto nodes = display->allLayerInfo();
    // style="map" keys each layer by its path instead of a running index, so name L and path base
    // give L.base.left and L.base.id; otherwise the keys are L.0.left and L.0.id.
    const bool byPath = block.get("style") == "map";
    // .size is written in both styles and counts every node that allLayerInfo returned.
    m_variables.setInt(name + ".size", static_cast<std::int32_t>(nodes.size()));
    std::size_t index = 0;
    for (const auto& [path, info] : nodes) {
        const std::string prefix = name + "." + (byPath ? path : std::to_string(index++));
        m_variables.setString(prefix + ".id", path);
        setLayerFields(m_variables, prefix, info);
    }
}

}  // namespace selvane
