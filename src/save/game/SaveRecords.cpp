/*
 * Moves the game, global and system save records to and from a tagged serializer, and checks a
 * loaded game record before anything in it runs. `transferGameRecord` lists every game field once.
 * The helpers `field`, `object`, `objects` and the message-layer functions choose writing or
 * reading from the serializer, so both directions take the same tags in the same order. Small
 * `ISerializable` adapters hold references into the record for nested objects. `checkGameRecord`
 * walks carets, handlers, logs and message layers through `RecordChecker` and stops at the first
 * fault, leaving that fault's message in `error`.
 */
#include "save/game/SaveRecords.h"

#include <optional>

#include "save/CSerializer.h"
#include "save/game/MessageLayerRecords.h"
#include "save/game/SafeNames.h"

namespace selvane {

namespace {

// One function serves both directions, so that the reader enters nested
// objects in exactly the order the writer wrote them.
template <class T> void field(CSerializer& io, std::uint32_t tag, T& value) {
    if (io.isWriting()) io.put(tag, value);
    else io.get(tag, value);
}

void object(CSerializer& io, std::uint32_t tag, ISerializable& value) {
    if (io.isWriting()) io.putObject(tag, value);
    else io.getObject(tag, value);
}

template <class C> void objects(CSerializer& io, std::uint32_t tag, C& values) {
    if (io.isWriting()) io.putObjects(tag, values);
    else io.getObjects(tag, values);
}

// A map from name to a list of blocks: count, then per entry the untagged
// name and the list (count, each block in its own scope).
void blockLists(CSerializer& io, std::uint32_t tag, SaveLogs::BlockLists& lists) {
    // Writing follows map order, so entries come out sorted by name.
    if (io.isWriting()) {
        io.mark(tag);
        io.put(0, std::uint32_t(lists.size()));
        for (auto& [name, blocks] : lists) {
            io.put(0, name);
            io.putObjects(0, blocks);
        }
        return;
    }
    if (io.mark(tag)) return;
    std::uint32_t count = 0;
    // Each entry takes at least its name's and its list's counts.
    if (io.get(0, count) || count > io.remaining() / 8) return;
    SaveLogs::BlockLists result;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string name;
        std::vector<CScriptBlock> blocks;
        // Any failed entry ends the read with `lists` untouched; only a full read replaces it at
        // the end.
        if (io.get(0, name) || io.getObjects(0, blocks)) return;
        result[std::move(name)] = std::move(blocks);
    }
    lists = std::move(result);
}

// The save-slot variables and the local frames, as the variable store saves
// itself.
class VariablesRecord final : public ISerializable {
public:
    // Holds a reference, so the record must not outlive the state it is built on.
    explicit VariablesRecord(RunnerSaveState& state) : m_state(state) {}
    void serialize(CSerializer& out) const override {
        // Tag 1 holds the variables and tag 2 the local frames, both inside this object's own
        // scope.
        out.put(1, m_state.variables);
        out.putObjects(2, m_state.frames);
    }
    void deserialize(CSerializer& in) override {
        in.get(1, m_state.variables);
        in.getObjects(2, m_state.frames);
    }

private:
    RunnerSaveState& m_state;
};

// The key configuration: tag 1, the count of roles, then per role an untagged
// int32 role and its set of input codes.
class KeyConfigRecord final : public ISerializable {
public:
    using Bindings = std::map<std::int32_t, std::set<std::int32_t>>;
    explicit KeyConfigRecord(std::optional<Bindings>& bindings) : m_bindings(bindings) {}
    void serialize(CSerializer& out) const override {
        // With no bindings set, an empty map is written, giving a count of zero.
        const Bindings none;
        const Bindings& bindings = m_bindings ? *m_bindings : none;
        out.mark(1);
        out.put(0, std::uint32_t(bindings.size()));
        for (const auto& [role, codes] : bindings) {
            out.put(0, role);
            out.put(0, codes);
        }
    }
    void deserialize(CSerializer& in) override {
        std::uint32_t count = 0;
        // A missing tag, a failed count, or a count above the remaining bytes divided by 8 leaves
        // `m_bindings` as it was; so does any failed entry below.
        if (in.mark(1) || in.get(0, count) || count > in.remaining() / 8) return;
        Bindings bindings;
        for (std::uint32_t i = 0; i < count; ++i) {
            std::int32_t role = 0;
            std::set<std::int32_t> codes;
            if (in.get(0, role) || in.get(0, codes)) return;
            bindings[role] = std::move(codes);
        }
        // The optional becomes set only after every role has been read.
        m_bindings = std::move(bindings);
    }

private:
    std::optional<Bindings>& m_bindings;
};

// Global handler i goes under tag 40 + i, in the order of `globalHandlers`.
constexpr std::uint32_t kGlobalHandlerTags[RunnerSaveState::kGlobalHandlerCount] = {40, 41, 42, 43, 44,
                                                                                      45, 46, 47, 48, 49};
// Lua handler i takes the i-th tag here; the tags are not ascending, so the handlers' indices, not
// the numbers, fix the pairing.
constexpr std::uint32_t kLuaHandlerTags[7] = {34, 38, 50, 69, 70, 84, 80};

// The finish handlers as a map from a running number to the installing tag
// (its name tells sound from video, its "id" whose end it waits for).
void finishHandlers(CSerializer& io, std::uint32_t tag, std::vector<CScriptBlock>& handlers) {
    std::map<std::int32_t, CScriptBlock> numbered;
    if (io.isWriting()) {
        // Numbers run from 0 in vector order: handlers [a, b] become {0: a, 1: b}, and the map's
        // ascending keys restore that order on reading.
        for (const CScriptBlock& handler : handlers) numbered.emplace(std::int32_t(numbered.size()), handler);
        io.putObjects(tag, numbered);
        return;
    }
    // A failed read returns before `clear`, so the current handlers stay.
    if (io.getObjects(tag, numbered)) return;
    handlers.clear();
    for (auto& [number, handler] : numbered) handlers.push_back(std::move(handler));
}

// Our own records go after every record of the container's description: a
// reader that does not know them never enters their scopes, so it takes the
// nested objects it knows in the order it expects.
constexpr std::uint32_t kMessagePageStartsTag = 1001;

// Tags in the order the container's 'S' record lists them.
void transferGameRecord(CSerializer& io, GameRecord& record) {
    namespace messages = messagerecords;
    RunnerSaveState& runner = record.runner;
    SaveLogs& logs = record.logs;
    CMessageDisplay::SavedState& text = record.messages;
    // Every line below runs in both directions, so inserting, removing or reordering one changes
    // the layout for writer and reader alike.
    field(io, 1, runner.autoModeAllowed);
    field(io, 72, runner.autoMode);
    messages::icons(io, 19, text.layers, &CMessageDisplay::SavedLayer::icon);
    field(io, 2, runner.skipEnabled);
    field(io, 73, runner.commandSkip);
    field(io, 74, runner.controlSkip);
    field(io, 36, runner.macroFiles);
    field(io, 71, runner.skipReadOnly);
    object(io, 3, runner.caret);
    objects(io, 4, runner.callStack);
    field(io, 6, runner.rightClickEnabled);
    field(io, 51, runner.rightClickFile);
    field(io, 7, runner.rightClickRunning);
    field(io, 8, runner.rightClickDepth);
    field(io, 5, record.autosaveMode);
    field(io, 9, runner.debugMode);
    field(io, 39, runner.debugLevel);
    field(io, 57, runner.autoStopByClick);
    field(io, 58, runner.autoStopsAtStop);
    field(io, 35, runner.syncSounds);
    field(io, 68, runner.alreadyReadTracking);
    field(io, 81, runner.avoidImage);
    field(io, 82, runner.avoidWindowButton);
    field(io, 11, text.current);
    field(io, 12, text.stack);
    object(io, 63, text.defaultFont);
    messages::tweens(io, 13, text.layers, &CMessageDisplay::SavedLayer::in);
    messages::tweens(io, 14, text.layers, &CMessageDisplay::SavedLayer::out);
    messages::tweens(io, 59, text.layers, &CMessageDisplay::SavedLayer::show);
    messages::tweens(io, 60, text.layers, &CMessageDisplay::SavedLayer::hide);
    field(io, 15, runner.hideAllowed);
    field(io, 16, text.hideWindows);
    field(io, 62, text.backlog.layerName);
    field(io, 52, text.backlog.writePages);
    field(io, 61, text.backlog.allowed);
    field(io, 17, text.backlogIncludesFonts);
    field(io, 37, text.backlog.hidden);
    messages::icons(io, 20, text.layers, &CMessageDisplay::SavedLayer::backlogLayer);
    messages::glyphs(io, 18, text.layers);
    field(io, 79, runner.mouseHideDelay);
    objects(io, 56, runner.keyHandlers);
    objects(io, 78, runner.windowButtonHandlers);
    finishHandlers(io, 83, runner.finishHandlers);
    // Each global handler is a nested object under its own tag from the table.
    for (std::size_t i = 0; i < runner.globalHandlers.size(); ++i)
        object(io, kGlobalHandlerTags[i], runner.globalHandlers[i]);
    object(io, 77, runner.directionHandler);
    object(io, 33, runner.defaultWindowButtonHandler);
    for (std::size_t i = 0; i < runner.luaHandlers.size(); ++i) field(io, kLuaHandlerTags[i], runner.luaHandlers[i]);
    messages::records(io, 24, text.layers);
    blockLists(io, 25, logs.propertySnapshots);
    messages::remembered(io, 66, text.layers, &CMessageDisplay::SavedLayer::prohibit);
    messages::remembered(io, 67, text.layers, &CMessageDisplay::SavedLayer::pendingProhibit);
    messages::remembered(io, 75, text.layers, &CMessageDisplay::SavedLayer::indent);
    messages::remembered(io, 76, text.layers, &CMessageDisplay::SavedLayer::pendingIndent);
    blockLists(io, 26, logs.layerLogs);
    objects(io, 53, logs.effects);
    field(io, 28, logs.musicPresent);
    // On reading, `musicPresent` has just come from tag 28, so the music object is read only when
    // the save says it has one.
    if (logs.musicPresent) object(io, 29, logs.music);
    // Writing emits tag 65 only when bindings are set; reading always tries it, and a save without
    // it leaves the bindings as they were.
    if (io.isReading() || runner.keyBindings) {
        KeyConfigRecord keys(runner.keyBindings);
        object(io, 65, keys);
    }
    VariablesRecord variables(runner);
    object(io, 30, variables);
    field(io, 64, logs.layerOrder);
    // Reading needs an object set beforehand to read into; when tag 31 fails to read, the pointer
    // is cleared so the load sees no backlog.
    if (record.backlog) {
        if (io.isWriting()) io.putObject(31, *record.backlog);
        else if (io.getObject(31, *record.backlog)) record.backlog.reset();
    }
    messages::pageStarts(io, kMessagePageStartsTag, text.layers);
}

}  // namespace

void writeGameRecord(CSerializer& out, const GameRecord& record) {
    // Writing only reads the record.
    transferGameRecord(out, const_cast<GameRecord&>(record));
}

void readGameRecord(CSerializer& in, GameRecord& record) { transferGameRecord(in, record); }

void writeGlobalRecord(CSerializer& out, const GlobalRecord& record) {
    // Tag 1 holds the count of scenarios, then per scenario its untagged name and its set of read
    // indices; tag 2 holds the variables.
    out.mark(1);
    out.put(0, std::uint32_t(record.alreadyRead.size()));
    for (const auto& [file, indices] : record.alreadyRead) {
        out.put(0, file);
        out.put(0, indices);
    }
    out.put(2, record.variables);
}

void readGlobalRecord(CSerializer& in, GlobalRecord& record) {
    std::uint32_t count = 0;
    // A missing or failed tag 1, or a count above the remaining bytes divided by 8, keeps
    // `alreadyRead` as it was.
    if (!in.mark(1) && !in.get(0, count) && count <= in.remaining() / 8) {
        std::map<std::string, std::set<std::int32_t>> read;
        bool whole = true;
        // The loop stops at the first failed entry, and `whole` then keeps the partial map from
        // replacing the record.
        for (std::uint32_t i = 0; i < count && whole; ++i) {
            std::string file;
            std::set<std::int32_t> indices;
            whole = !in.get(0, file) && !in.get(0, indices);
            if (whole) read[std::move(file)] = std::move(indices);
        }
        if (whole) record.alreadyRead = std::move(read);
    }
    // Tag 2 is read whatever happened to tag 1.
    in.get(2, record.variables);
}

void writeSystemRecord(CSerializer& out, const SystemRecord& record) { out.put(1, record.variables); }

void readSystemRecord(CSerializer& in, SystemRecord& record) { in.get(1, record.variables); }

namespace {

// Every check returns true on a fault after storing its message through `fail`; false means the
// item passed, and only `fail` writes `error`.
struct RecordChecker {
    const std::function<bool(std::string_view)>& isBuiltinTag;
    std::string& error;

    bool fail(std::string message) {
        error = std::move(message);
        return true;
    }
    bool scenario(const std::string& name) {
        // Empty names, absolute paths, drive letters and ".." components all fail here.
        return isRelativeInsideName(name) ? false : fail("the save names the scenario \"" + name + "\"");
    }
    // A tag the save would run: an engine tag on the list, or a game macro.
    bool runnable(const std::string& name) {
        // Passes tags on the replay list and any name `isBuiltinTag` rejects, which covers game
        // macros; only engine tags off the list fail.
        if (isReplayableTag(name) || !isBuiltinTag(name)) return false;
        return fail("the save would run the tag \"" + name + "\"");
    }
    // A block of a log replays only when its tag is one a log holds.
    bool replayed(const CScriptBlock& block) {
        // The block's own name must be on the list; its attributes are then checked with `runs`
        // false, since the name is already settled.
        if (!isReplayableTag(block.name())) return fail("the save would replay the tag \"" + block.name() + "\"");
        return this->block(block, false);
    }
    // Any block a load may run, directly or through the tag its handler names.
    bool block(const CScriptBlock& block, bool runs) {
        // With `runs` set, the block's own name is checked as a tag to run, and an empty name is
        // skipped. For a block named "jump" with file "../x", the name passes and the file fails.
        if (runs && !block.name().empty() && runnable(block.name())) return true;
        if (const std::string* handler = block.find("handler"); handler && runnable(*handler)) return true;
        if (const std::string* file = block.find("file"); file && !file->empty() && scenario(*file)) return true;
        return false;
    }
    bool caret(const CCaret& caret) {
        // Checks a caret's file and each interrupt it has queued; queued blocks run, so their
        // names are checked too.
        if (scenario(caret.file)) return true;
        for (const CScriptBlock& queued : caret.interrupts)
            if (block(queued, true)) return true;
        return false;
    }
};

}  // namespace

// Stops at the first fault and returns true with its message in `error`; `error` is left untouched
// when every check passes.
bool checkGameRecord(const GameRecord& record, const std::function<bool(std::string_view)>& isBuiltinTag,
                     std::string& error) {
    RecordChecker check{isBuiltinTag, error};
    const RunnerSaveState& runner = record.runner;
    if (check.caret(runner.caret)) return true;
    for (const CCaret& frame : runner.callStack)
        if (check.caret(frame)) return true;
    for (const std::string& file : runner.macroFiles)
        if (check.scenario(file)) return true;
    // An empty right-click file means none and is not checked.
    if (!runner.rightClickFile.empty() && check.scenario(runner.rightClickFile)) return true;
    // Handler blocks run through their file, label and handler attributes.
    for (const auto& [key, handler] : runner.keyHandlers)
        if (check.block(handler, false)) return true;
    for (const auto& [reason, handler] : runner.windowButtonHandlers)
        if (check.block(handler, false)) return true;
    for (const CScriptBlock& handler : runner.globalHandlers)
        if (check.block(handler, false)) return true;
    if (check.block(runner.directionHandler, false) || check.block(runner.defaultWindowButtonHandler, false))
        return true;
    for (const CScriptBlock& handler : runner.finishHandlers) {
        // Only sound-finish and video-finish installers may appear; any other name fails at once,
        // before its attributes are checked.
        if (handler.name() != "setonsoundfinish" && handler.name() != "setonvideofinish")
            return check.fail("the save holds the finish handler \"" + handler.name() + "\"");
        if (check.block(handler, false)) return true;
    }
    const SaveLogs& logs = record.logs;
    // Both per-layer block maps are walked alike, and every block in them must pass as a replay.
    for (const auto* lists : {&logs.propertySnapshots, &logs.layerLogs})
        for (const auto& [name, blocks] : *lists)
            for (const CScriptBlock& block : blocks)
                if (check.replayed(block)) return true;
    for (const auto& [name, block] : logs.effects)
        if (check.replayed(block)) return true;
    // A message layer's page and remembered tags replay like any log.
    using Layer = CMessageDisplay::SavedLayer;
    for (const auto& [name, layer] : record.messages.layers) {
        for (const TextTag& tag : layer.record)
            if (check.replayed(messagerecords::toBlock(tag))) return true;
        // Each of the four remembered slots is checked only when set, converted to a block like
        // the page record's tags.
        for (const auto slot : {&Layer::prohibit, &Layer::pendingProhibit, &Layer::indent, &Layer::pendingIndent})
            if ((layer.*slot) && check.replayed(messagerecords::toBlock(*(layer.*slot)))) return true;
    }
    // The music block is checked only when the save marks music present, matching when it was
    // read.
    if (logs.musicPresent && check.replayed(logs.music)) return true;
    return false;
}

}  // namespace selvane
