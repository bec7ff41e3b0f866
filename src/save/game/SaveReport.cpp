/*
 * Turns a save container into a JSON report, and checks whether a game save can still resume in
 * the scenarios as they are now. Both entry points open the stream through readerOf and decode the
 * record with the read function for its kind before using it. The anonymous helpers each render
 * one part of a record. Every engine-encoded string goes through the caller's converter, while
 * numbers and flags are written unchanged. gameJson puts these parts together for a game record.
 * The check visits each saved position, the call-stack frames first and the current caret last,
 * and keeps two flags: one for a scenario that fails to load and one for a block that cannot be
 * found again.
 */
#include "save/game/SaveReport.h"

#include "save/CSerializer.h"
#include "save/game/MessageLayerRecords.h"
#include "save/game/SaveRecords.h"
#include "script/CSelvane.h"
#include "script/RunnerSaveState.h"

namespace selvane {

namespace {

using Json = nlohmann::json;
using Convert = std::function<std::string(std::string_view)>;

// A block becomes its name, source line and attribute object. Attribute names and values both go
// through the converter, and the line number is written as it is.
Json blockJson(const CScriptBlock& block, const Convert& text) {
    Json attributes = Json::object();
    for (const auto& [name, value] : block.attributes()) attributes[text(name)] = text(value);
    return Json{{"name", text(block.name())}, {"line", block.line()}, {"attributes", attributes}};
}

// Interrupts are written in the deque's order, front first, each as a full block. The saved copy
// of the block at the index is written beside the index, so the report shows what a load would
// search for.
Json caretJson(const CCaret& caret, const Convert& text) {
    Json interrupts = Json::array();
    for (const CScriptBlock& block : caret.interrupts) interrupts.push_back(blockJson(block, text));
    return Json{{"mode", caret.resumeMode},       {"previousMode", caret.previousMode},
                {"file", text(caret.file)},       {"index", caret.index},
                {"interrupts", interrupts},       {"block", blockJson(caret.blockAtIndex, text)}};
}

// Works for any map of string pairs. Each record kind uses it for its variables.
template <class Map> Json stringsJson(const Map& values, const Convert& text) {
    Json json = Json::object();
    for (const auto& [name, value] : values) json[text(name)] = text(value);
    return json;
}

// The key is turned into a std::string before conversion, so any key type that converts to one can
// be used.
template <class Map> Json blocksJson(const Map& blocks, const Convert& text) {
    Json json = Json::object();
    for (const auto& [key, block] : blocks) json[text(std::string(key))] = blockJson(block, text);
    return json;
}

// Each named list becomes a JSON array of blocks, in stored order, under its converted name.
Json listsJson(const SaveLogs::BlockLists& lists, const Convert& text) {
    Json json = Json::object();
    for (const auto& [name, blocks] : lists) {
        Json list = Json::array();
        for (const CScriptBlock& block : blocks) list.push_back(blockJson(block, text));
        json[text(name)] = list;
    }
    return json;
}

// Tween fields are numbers and flags, so none of them goes through the converter.
Json tweensJson(const CMessageDisplay::TweenList& tweens) {
    Json json = Json::array();
    for (const auto& t : tweens)
        json.push_back(Json{{"param", t.param}, {"entire", t.entire}, {"ease", t.ease}, {"diff", t.diff},
                            {"time", t.time}, {"delay", t.delay}, {"randomDelay", t.randomDelay}, {"out", t.out}});
    return json;
}

// Each message layer is written under its converted name, followed by the layer stack, the hidden
// windows and the backlog settings.
Json messagesJson(const CMessageDisplay::SavedState& state, const Convert& text) {
    Json layers = Json::object();
    for (const auto& [name, layer] : state.layers) {
        Json record = Json::array(), fonts = Json::array();
        for (const TextTag& tag : layer.record) record.push_back(blockJson(messagerecords::toBlock(tag), text));
        for (const CFontProperty& font : layer.pageStartFonts) fonts.push_back(text(font.toTagText()));
        Json remembered = Json::object();
        // Lists the four optional remembered tags so that one loop can write them. A slot that is
        // not set is left out of "remembered" rather than written as null.
        const std::pair<const char*, const std::optional<TextTag>*> slots[] = {
            {"prohibit", &layer.prohibit}, {"pendingProhibit", &layer.pendingProhibit},
            {"indent", &layer.indent}, {"pendingIndent", &layer.pendingIndent}};
        for (const auto& [slot, tag] : slots)
            if (*tag) remembered[slot] = blockJson(messagerecords::toBlock(**tag), text);
        const auto& g = layer.glyph;
        // A glyph, icon or backlog layer name becomes null when its hasLayer flag is false,
        // because the stored text then means nothing. Positions become two-element arrays, left
        // first.
        layers[text(name)] = Json{
            {"layered", layer.layered}, {"record", record}, {"pageStartFonts", fonts}, {"remembered", remembered},
            {"tweens", {{"in", tweensJson(layer.in)}, {"out", tweensJson(layer.out)},
                        {"show", tweensJson(layer.show)}, {"hide", tweensJson(layer.hide)}}},
            {"glyph", {{"homing", g.homing}, {"layer", g.hasLayer ? Json(text(g.layer)) : Json()},
                       {"pageLayer", g.hasPageLayer ? Json(text(g.pageLayer)) : Json()},
                       {"position", {g.left, g.top}}, {"pagePosition", {g.pageLeft, g.pageTop}}}},
            {"icon", layer.icon.hasLayer ? Json(text(layer.icon.layer)) : Json()},
            {"backlogLayer", layer.backlogLayer.hasLayer ? Json(text(layer.backlogLayer.layer)) : Json()}};
    }
    // The stack, hidden-window and backlog-hidden name lists keep their stored order.
    Json stack = Json::array(), hide = Json::array(), backlogHidden = Json::array();
    for (const std::string& name : state.stack) stack.push_back(text(name));
    for (const std::string& name : state.hideWindows) hide.push_back(text(name));
    for (const std::string& name : state.backlog.hidden) backlogHidden.push_back(text(name));
    const Json backlog{{"messageLayer", text(state.backlog.layerName)},
                       {"writePages", state.backlog.writePages},
                       {"allowed", state.backlog.allowed},
                       {"hidden", backlogHidden}};
    return Json{{"layers", layers},       {"current", text(state.current)},
                {"stack", stack},         {"defaultFont", text(state.defaultFont.toTagText())},
                {"hideWindows", hide},    {"backlogIncludesFonts", state.backlogIncludesFonts},
                {"backlog", backlog}};
}

// Maps with integer keys are written with std::to_string, because JSON object keys must be text.
// For example, a key handler stored for key 13 appears under "13".
Json gameJson(const GameRecord& record, const Convert& text) {
    const RunnerSaveState& r = record.runner;
    Json stack = Json::array();
    for (const CCaret& frame : r.callStack) stack.push_back(caretJson(frame, text));
    Json macros = Json::array();
    for (const std::string& file : r.macroFiles) macros.push_back(text(file));
    Json keyHandlers = Json::object(), buttonHandlers = Json::object(), globals = Json::array(), lua = Json::array();
    for (const auto& [key, block] : r.keyHandlers) keyHandlers[std::to_string(key)] = blockJson(block, text);
    for (const auto& [reason, block] : r.windowButtonHandlers) buttonHandlers[std::to_string(reason)] = blockJson(block, text);
    for (const CScriptBlock& block : r.globalHandlers) globals.push_back(blockJson(block, text));
    for (const std::string& name : r.luaHandlers) lua.push_back(text(name));
    Json frames = Json::array();
    // Each frame's local variables are written as converted text through toString, so the report
    // does not show whether a value was a number or a string.
    for (const auto& frame : r.frames) {
        Json locals = Json::object();
        for (const auto& [name, value] : frame->variables()) locals[text(name)] = text(value.toString());
        frames.push_back(locals);
    }
    Json keys = Json::object();
    // Key bindings are optional. Missing bindings and an empty set both produce an empty object.
    if (r.keyBindings)
        for (const auto& [role, codes] : *r.keyBindings) keys[std::to_string(role)] = codes;
    Json finish = Json::array(), sync = Json::array();
    for (const CScriptBlock& block : r.finishHandlers) finish.push_back(blockJson(block, text));
    for (const std::string& name : r.syncSounds) sync.push_back(text(name));
    // The logged layer, effect and music state comes from the record's logs part, not from the
    // runner.
    const SaveLogs& logs = record.logs;
    Json order = Json::array();
    for (const std::string& path : logs.layerOrder) order.push_back(text(path));
    return Json{
        {"autoModeAllowed", r.autoModeAllowed}, {"autoMode", r.autoMode}, {"skipEnabled", r.skipEnabled},
        {"commandSkip", r.commandSkip}, {"controlSkip", r.controlSkip}, {"macroFiles", macros},
        {"skipReadOnly", r.skipReadOnly}, {"caret", caretJson(r.caret, text)}, {"callStack", stack},
        {"rightClick", {{"enabled", r.rightClickEnabled}, {"file", text(r.rightClickFile)},
                        {"running", r.rightClickRunning}, {"depth", r.rightClickDepth}}},
        {"autosaveMode", record.autosaveMode}, {"debugMode", r.debugMode}, {"debugLevel", r.debugLevel},
        {"autoStopByClick", r.autoStopByClick}, {"autoStopsAtStop", r.autoStopsAtStop},
        {"keyHandlers", keyHandlers}, {"windowButtonHandlers", buttonHandlers}, {"globalHandlers", globals},
        {"directionHandler", blockJson(r.directionHandler, text)},
        {"defaultWindowButtonHandler", blockJson(r.defaultWindowButtonHandler, text)}, {"luaHandlers", lua},
        {"finishHandlers", finish}, {"syncSounds", sync}, {"alreadyReadTracking", r.alreadyReadTracking},
        {"avoid", {{"image", text(r.avoidImage)}, {"windowButton", r.avoidWindowButton}}},
        {"hideAllowed", r.hideAllowed}, {"mouseHideDelay", r.mouseHideDelay},
        {"messageLayers", messagesJson(record.messages, text)},
        {"propertySnapshots", listsJson(logs.propertySnapshots, text)},
        {"layerLogs", listsJson(logs.layerLogs, text)}, {"effects", blocksJson(logs.effects, text)},
        {"musicPresent", logs.musicPresent}, {"music", blockJson(logs.music, text)},
        {"keyBindings", keys}, {"variables", stringsJson(r.variables, text)}, {"frames", frames}, {"layerOrder", order},
    };
}

// The container's legacyLayout flag picks LegacyRead, so older layouts decode through the same
// read functions.
CSerializer readerOf(const SaveFile& file) {
    return CSerializer(file.stream, file.legacyLayout() ? CSerializer::Mode::LegacyRead : CSerializer::Mode::Read);
}

}  // namespace

// The report always has "kind" (the enum's value as one character), "version" and the stream size.
// "record" is added only for the three kinds the switch handles.
Json saveFileToJson(const SaveFile& file, const Convert& text) {
    CSerializer in = readerOf(file);
    Json json{{"kind", std::string(1, char(file.kind))}, {"version", file.version}, {"streamSize", file.stream.size()}};
    switch (file.kind) {
    case SaveKind::Game: {
        GameRecord record;
        readGameRecord(in, record);
        json["record"] = gameJson(record, text);
        break;
    }
    case SaveKind::Global: {
        GlobalRecord record;
        readGlobalRecord(in, record);
        Json read = Json::object();
        // The already-read indices of each scenario are copied as a JSON array under the converted
        // scenario name.
        for (const auto& [scenario, indices] : record.alreadyRead) read[text(scenario)] = indices;
        json["record"] = Json{{"alreadyRead", read}, {"variables", stringsJson(record.variables, text)}};
        break;
    }
    case SaveKind::System: {
        SystemRecord record;
        readSystemRecord(in, record);
        json["record"] = Json{{"variables", stringsJson(record.variables, text)}};
        break;
    }
    }
    return json;
}

// Only game saves hold positions. Every other kind is reported as loading, without being decoded.
SaveCheck checkSaveAgainstGame(const SaveFile& file, CSelvane& engine) {
    SaveCheck check;
    if (file.kind != SaveKind::Game) {
        check.loads = check.positionFound = true;
        // Any kind other than Global is labelled "system" here.
        check.text = "loads (" + std::string(file.kind == SaveKind::Global ? "global" : "system") + " data)";
        return check;
    }
    CSerializer in = readerOf(file);
    GameRecord record;
    readGameRecord(in, record);
    std::string error;
    // checkGameRecord asks the engine whether each tag is registered. A true result means the
    // record is rejected, and its error text is reported.
    if (checkGameRecord(record, [&engine](std::string_view tag) { return engine.isTagRegistered(tag); }, error)) {
        check.text = "does not load: " + error;
        return check;
    }
    // Both flags start true. Each frame can only clear them.
    check.loads = true;
    check.positionFound = true;
    // The report lists the call-stack frames first and the current caret last.
    std::vector<const CCaret*> frames;
    for (const CCaret& frame : record.runner.callStack) frames.push_back(&frame);
    frames.push_back(&record.runner.caret);
    std::string positions;
    for (const CCaret* frame : frames) {
        std::string where = frame->file + ":" + std::to_string(frame->index);
        // A true result from loadScript counts as a missing scenario. It clears both flags, since
        // there is then no file to resume in.
        if (engine.loadScript(frame->file)) {
            check.loads = check.positionFound = false;
            where += " (scenario missing)";
        } else {
            // findSavedBlock searches with the saved index and the saved block copy. A block found
            // at another index still counts as found, but the report notes where it moved, for
            // example "a.txt:12 (moved to 14)".
            const auto found = findSavedBlock(engine.findScenario(frame->file)->blocks, frame->index, frame->blockAtIndex);
            if (!found) {
                check.positionFound = false;
                where += " (position lost)";
            } else if (std::int32_t(*found) != frame->index) {
                where += " (moved to " + std::to_string(*found) + ")";
            }
        }
        // Positions are joined with ", ".
        positions += (positions.empty() ? "" : ", ") + where;
    }
    // For example: "loads, resumes at a.txt:40, b.txt:12 (moved to 14)".
    check.text = std::string(check.loads ? "loads" : "does not load") + ", resumes at " + positions;
    return check;
}

}  // namespace selvane
