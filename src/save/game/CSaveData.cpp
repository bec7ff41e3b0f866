#include "save/game/CSaveData.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "config/CDynamicVariables.h"
#include "display/CLayerHistory.h"
#include "files/NativePath.h"
#include "save/CSerializer.h"
#include "save/ISerializerExtension.h"
#include "save/SaveFileSystem.h"
#include "save/game/MessageLayerRecords.h"
#include "save/game/SafeNames.h"
#include "sound/CSelvaneSound.h"
#include "text/CMessageDisplay.h"
#include "script/CSelvane.h"
#include "script/EngineMessage.h"
#include "script/RunnerSaveState.h"

namespace selvane {

namespace {

constexpr const char* kGlobalFile = "saveg.dat";
constexpr const char* kSystemFile = "system.dat";
constexpr const char* kAutosaveFile = "autosave.dat";
// Already-read indices beyond this are not block indices of any scenario.
constexpr std::int32_t kMaxBlockIndex = 1 << 24;

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

CSaveData::Settings CSaveData::Settings::fromConfiguration() {
    const auto& store = CDynamicVariables::instance();
    Settings settings;
    settings.encoding = textEncoding();
    const std::string folder = store.getString("SaveDataPath");
    // Start-up always sets the folder; without one (an engine made by a tool
    // or a test) nothing is written rather than into the current folder.
    settings.folder = folder.empty() ? std::string() : nativePath(folder, settings.encoding, defaultBaseDirectory());
    settings.noSave = folder.empty() || store.getBool("ini.NoSave");
    return settings;
}

CSaveData::CSaveData(Settings settings)
    : m_settings(std::move(settings)),
      m_files(m_settings.files ? m_settings.files : &posixSaveFileSystem()),
      m_tweenSerializer(std::make_shared<CTweenInfoSerializer>()),
      m_writer(m_settings.threaded) {
    registerSerializerExtension(m_tweenSerializer);
    if (!m_settings.noSave) removeStaleTemporaries(m_settings.folder);
}

CSaveData::~CSaveData() {
    m_writer.drain();
    unregisterSerializerExtension(m_tweenSerializer);
}

void CSaveData::attach(CSelvane& engine, CLayerHistory* layers) {
    m_engine = &engine;
    m_layers = layers;
}

void CSaveData::saveTag(const CScriptBlock& block) { save(true, true, block.get("file"), &block); }

void CSaveData::loadTag(const CScriptBlock& block) {
    std::string error;
    if (load(true, block.get("file"), error)) {
        // A missing file fails quietly, as a load that found nothing.
        if (!error.empty()) m_engine->scriptError(1, block, "セーブデータを読み込めませんでした: " + error);
        return;
    }
    // A restored game is on the back pages: show it, through the tag's
    // transition when it names one. Global and system data change no screen.
    if (m_loadedKind != SaveKind::Game) return;
    if (block.has("type")) {
        CScriptBlock transition = block;
        transition.setName("trans");
        m_engine->executeTag(transition);
    } else if (m_layers) {
        m_engine->executeTag(CScriptBlock("flip", {}, block.line()));
    }
}

void CSaveData::autosaveTag(const CScriptBlock& block) {
    const std::string allow = block.get("allow");
    if (allow == "0" || allow == "1" || allow == "2") m_autosaveMode = allow[0] - '0';
}

std::size_t CSaveData::sizeHint(SaveKind kind) const {
    switch (kind) {
    case SaveKind::Game: return m_gameHint;
    case SaveKind::Global: return m_globalHint;
    case SaveKind::System: return m_systemHint;
    }
    return m_gameHint;
}

// The stream starts with the kind's size hint as its chunk size; the hint
// then doubles until it holds what was written.
CMemory CSaveData::serialize(SaveKind kind, const std::function<void(CSerializer&)>& write) {
    std::atomic<std::size_t>& hint =
        kind == SaveKind::Game ? m_gameHint : kind == SaveKind::Global ? m_globalHint : m_systemHint;
    CSerializer out(hint.load());
    write(out);
    CMemory stream = out.finish();
    std::size_t grown = hint.load();
    while (grown < stream.size()) grown *= 2;
    hint.store(grown);
    return stream;
}

std::string CSaveData::nativeName(std::string_view name) const {
    return nativePath(name, m_settings.encoding, m_settings.folder);
}

// ---------------------------------------------------------------- writing

GameRecord CSaveData::captureGame(bool withBacklog) {
    GameRecord record;
    if (withBacklog && m_backlog) record.backlog = m_backlog->makeRecord(true);
    record.runner = m_engine->captureSaveState();
    record.autosaveMode = m_autosaveMode;
    if (m_messages) record.messages = m_messages->saveState();
    // The owners' state when they are attached; otherwise what the last load
    // gave, so that a save made without them keeps it.
    SaveLogs& logs = record.logs;
    if (m_sound) {
        logs.musicPresent = m_sound->hasRememberedMusic();
        if (logs.musicPresent) logs.music = m_sound->rememberedMusic();
        // An empty tag stands for an effect played once: nothing to restart.
        for (const auto& [id, tag] : m_sound->rememberedEffects())
            if (!tag.name().empty()) logs.effects.emplace(id, tag);
    } else {
        logs.musicPresent = m_logs.musicPresent;
        logs.music = m_logs.music;
        logs.effects = m_logs.effects;
    }
    if (!m_layers) {
        logs.layerLogs = m_logs.layerLogs;
        logs.layerOrder = m_logs.layerOrder;
        logs.propertySnapshots = m_logs.propertySnapshots;
        return record;
    }
    for (const auto& [path, tags] : m_layers->paths()) {
        auto& blocks = logs.layerLogs[path];
        blocks.reserve(tags.size());
        for (const HistoryTag& tag : tags) {
            CScriptBlock::Attributes attributes;
            attributes.reserve(tag.attributes.size());
            for (const auto& [name, value] : tag.attributes) attributes.set(name, value);
            blocks.emplace_back(tag.name, std::move(attributes), 0);
        }
        logs.layerOrder.push_back(path);
    }
    snapshotDraggedLayers(logs);
    return record;
}

CMemory CSaveData::serializeRecord(const GameRecord& record) {
    return serialize(SaveKind::Game, [&record](CSerializer& out) { writeGameRecord(out, record); });
}

// A draggable layer moves under the player's pointer without a tag, so its
// log does not hold where it stands: its position is kept as a snapshot.
void CSaveData::snapshotDraggedLayers(SaveLogs& logs) {
    logs.propertySnapshots.clear();
    for (const auto& [path, tags] : m_layers->paths()) {
        bool draggable = false;
        for (const HistoryTag& tag : tags) {
            if (tag.name != "lyprop") continue;
            if (const auto it = tag.attributes.find("draggable"); it != tag.attributes.end()) draggable = it->second != "0";
        }
        LayerInfo info;
        if (!draggable || !m_engine->subsystems().display->layerInfo(path, info)) continue;
        logs.propertySnapshots[path].emplace_back(
            "lyprop", CScriptBlock::Attributes{{"id", path}, {"left", std::to_string(info.left)}, {"top", std::to_string(info.top)}},
            0);
    }
}

CMemory CSaveData::serializeGlobal() {
    GlobalRecord record;
    for (const auto& [file, read] : m_engine->alreadyRead()) {
        auto& indices = record.alreadyRead[file];
        for (std::size_t i = 0; i < read.size(); ++i)
            if (read[i]) indices.insert(std::int32_t(i));
    }
    for (const auto& [name, value] : m_engine->variables().variables())
        if (startsWith(name, "g.")) record.variables.emplace(name, value.toString());
    return serialize(SaveKind::Global, [&record](CSerializer& out) { writeGlobalRecord(out, record); });
}

CMemory CSaveData::serializeSystem() {
    SystemRecord record;
    for (const auto& [name, value] : m_engine->variables().variables())
        if (startsWith(name, "s.")) record.variables.emplace(name, value.toString());
    return serialize(SaveKind::System, [&record](CSerializer& out) { writeSystemRecord(out, record); });
}

void CSaveData::post(SaveKind kind, std::string name, std::function<CMemory()> make, const CScriptBlock* tag) {
    std::optional<CScriptBlock> tagCopy;
    if (tag) tagCopy = *tag;
    m_writer.post([this, kind, name = std::move(name), make = std::move(make), tagCopy = std::move(tagCopy)] {
        const CMemory stream = make();
        // Looked up when the write happens, after every earlier write, so
        // that the new file replaces the one the lookup finds (an old
        // "SAVE01.DAT" for "save01.dat") and never hides behind it. The
        // listing is read afresh: players copy saves in while the game runs.
        invalidateNameCache();
        const std::string target = nativeName(name);
        std::string error;
        const bool failed = writeFileAtomically(*m_files, target, encodeSaveFile(kind, stream), error);
        invalidateNameCache();
        if (!failed) return;
        std::lock_guard lock(m_failureMutex);
        m_failures.push_back(Failure{name + ": " + error, tagCopy});
    });
}

bool CSaveData::save(bool withBacklog, bool withGlobal, std::string_view name, const CScriptBlock* tag) {
    if (m_settings.noSave || !m_engine) return false;
    if (!name.empty()) {
        if (!isRelativeInsideName(name)) {
            const std::string message = "セーブデータのファイル名が不正です: " + std::string(name);
            if (tag) m_engine->scriptError(1, *tag, message);
            else m_engine->log(1, "%s", engineMessage(message, m_engine->encoding()));
            return true;
        }
        callLuaHook(m_engine->luaHandlers().save, "[Lua] onSave %s: %s", name);
        // Serializing the copied record (a scope and its table for every
        // remembered tag) is left to the writer thread: the frame only
        // copies.
        auto record = std::make_shared<GameRecord>(captureGame(withBacklog));
        post(SaveKind::Game, std::string(name), [this, record] { return serializeRecord(*record); }, tag);
    }
    CSelvaneVariables& variables = m_engine->variables();
    if (withGlobal || variables.globalChanged()) {
        post(SaveKind::Global, kGlobalFile, [stream = serializeGlobal()] { return stream; }, tag);
        post(SaveKind::System, kSystemFile, [stream = serializeSystem()] { return stream; }, tag);
        variables.setGlobalChanged(false);
    }
    return false;
}

void CSaveData::clickWaitSave() {
    save(false, false, m_autosaveMode == kAutosaveEveryClickWait ? kAutosaveFile : "");
}

void CSaveData::shutdownSave() {
    save(true, true, m_autosaveMode == kAutosaveNone ? "" : kAutosaveFile);
    m_writer.drain();
    poll();
}

void CSaveData::poll() {
    std::vector<Failure> failures;
    {
        std::lock_guard lock(m_failureMutex);
        failures.swap(m_failures);
    }
    if (!m_engine) return;
    for (const Failure& failure : failures) {
        const std::string message = "セーブデータを書き込めませんでした: " + failure.message;
        if (failure.tag) m_engine->scriptError(1, *failure.tag, message);
        else m_engine->log(1, "%s", engineMessage(message, m_engine->encoding()));
    }
}

void CSaveData::callLuaHook(std::string& handler, const char* failureFormat, std::string_view file) {
    if (handler.empty()) return;
    std::string error;
    if (m_engine->subsystems().lua->callHook(handler, {{"file", std::string(file)}}, error)) {
        m_engine->log(1, failureFormat, handler, error);
        handler.clear();
    }
}

// ---------------------------------------------------------------- reading

void CSaveData::loadGlobalAndSystem() {
    for (const char* name : {kGlobalFile, kSystemFile}) {
        std::string error;
        if (load(false, name, error) && !error.empty() && m_engine)
            m_engine->log(1, "%s", engineMessage(std::string(name) + ": " + error, m_engine->encoding()));
    }
}

void CSaveData::clearSlotTables() {
    m_logs = SaveLogs{};
    m_autosaveMode = kAutosaveNone;
}

bool CSaveData::load(bool saveGlobalFirst, std::string_view name, std::string& error) {
    error.clear();
    if (!m_engine || name.empty()) return true;
    if (!isRelativeInsideName(name)) {
        error = "the name \"" + std::string(name) + "\" is not inside the save folder";
        return true;
    }
    if (saveGlobalFirst) save(false, true, "");
    // Whatever is still being written must be on disk before it is read.
    m_writer.drain();
    poll();
    invalidateNameCache();
    const std::string path = nativeName(name);
    std::error_code missing;
    // A missing file is a plain failure, with nothing to report.
    if (!std::filesystem::exists(path, missing)) return true;
    std::vector<std::uint8_t> bytes;
    if (readWholeFile(path, kMaxFileSize, bytes, error)) return true;
    Decoded decoded;
    if (decode(bytes, decoded, error)) return true;
    if (decoded.file.kind == SaveKind::Game) {
        // The scenarios it resumes in must exist before the engine is reset.
        for (const CCaret& frame : decoded.game.runner.callStack) {
            if (m_engine->loadScript(frame.file)) {
                error = "the scenario \"" + frame.file + "\" cannot be loaded";
                return true;
            }
        }
        if (m_engine->loadScript(decoded.game.runner.caret.file)) {
            error = "the scenario \"" + decoded.game.runner.caret.file + "\" cannot be loaded";
            return true;
        }
    }
    const SaveFile& file = decoded.file;
    switch (file.kind) {
    case SaveKind::Global: applyGlobal(std::move(decoded.global)); break;
    case SaveKind::System: applySystem(std::move(decoded.system)); break;
    case SaveKind::Game: restoreGame(std::move(decoded.game)); break;
    }
    m_loadedVersion = file.version;
    m_loadedKind = file.kind;
    callLuaHook(m_engine->luaHandlers().load, "[Lua] onLoad %s: %s", name);
    return false;
}

bool CSaveData::decode(const std::vector<std::uint8_t>& bytes, Decoded& out, std::string& error) const {
    if (bytes.size() > kMaxFileSize) {
        error = "the file is larger than any save";
        return true;
    }
    if (decodeSaveFile(bytes.data(), bytes.size(), out.file, error)) return true;
    CSerializer in(out.file.stream, out.file.legacyLayout() ? CSerializer::Mode::LegacyRead : CSerializer::Mode::Read);
    switch (out.file.kind) {
    case SaveKind::Global: readGlobalRecord(in, out.global); break;
    case SaveKind::System: readSystemRecord(in, out.system); break;
    case SaveKind::Game: {
        // A field the file lacks keeps what a reset gives it.
        const auto& store = CDynamicVariables::instance();
        out.game.runner.debugMode = store.getInt("ini.DebugMode");
        out.game.runner.debugLevel = store.getInt("ini.DebugLevel");
        if (m_backlog) out.game.backlog = m_backlog->makeRecord(false);
        readGameRecord(in, out.game);
        const auto isBuiltin = [this](std::string_view tag) { return m_engine && m_engine->isTagRegistered(tag); };
        if (checkGameRecord(out.game, isBuiltin, error)) return true;
        break;
    }
    }
    return false;
}

bool CSaveData::checkFile(const std::vector<std::uint8_t>& bytes, std::string& error) const {
    Decoded decoded;
    return decode(bytes, decoded, error);
}

void CSaveData::applyGlobal(GlobalRecord&& record) {
    auto& alreadyRead = m_engine->alreadyRead();
    for (const auto& [file, indices] : record.alreadyRead) {
        std::vector<bool>& read = alreadyRead[file];
        for (std::int32_t index : indices) {
            if (index < 0 || index >= kMaxBlockIndex) continue;
            if (read.size() <= std::size_t(index)) read.resize(std::size_t(index) + 1);
            read[std::size_t(index)] = true;
        }
    }
    CSelvaneVariables& variables = m_engine->variables();
    const bool changed = variables.globalChanged();
    for (const auto& [name, value] : record.variables)
        if (startsWith(name, "g.")) variables.setString(name, value);
    // What was just read is what the file holds: nothing to write back.
    variables.setGlobalChanged(changed);
}

void CSaveData::applySystem(SystemRecord&& record) {
    CSelvaneVariables& variables = m_engine->variables();
    for (const auto& [name, value] : record.variables)
        if (startsWith(name, "s.")) variables.setString(name, value);
}

void CSaveData::replay(const CScriptBlock& block) { m_engine->executeTag(block, true); }

void CSaveData::restoreMessageLayers(const CMessageDisplay::SavedState& state) {
    if (!m_messages) return;
    m_messages->restoreSettings(state);
    for (const auto& [name, layer] : state.layers) {
        m_messages->beginRestoreLayer(name, layer);
        for (const auto* committed : {&layer.prohibit, &layer.indent})
            if (*committed) replay(messagerecords::toBlock(**committed));
        // "scein" and "sceout" only say how the page's display ends.
        for (const TextTag& tag : layer.record)
            if (tag.name != "scein" && tag.name != "sceout") replay(messagerecords::toBlock(tag));
        m_messages->endRestoreLayer(layer);
    }
    m_messages->finishRestore(state);
}

void CSaveData::restoreGame(GameRecord&& record) {
    const std::int32_t resumeMode = record.runner.caret.resumeMode;
    const std::int32_t previousMode = record.runner.caret.previousMode;
    // A save without a backlog (the click-wait autosaves leave it out) keeps
    // the running game's pages rather than losing them to the reset.
    std::shared_ptr<ISerializable> backlog = record.backlog;
    if (!backlog && m_backlog) backlog = m_backlog->makeRecord(true);
    // 1. As at boot, keeping the global and system data.
    m_engine->boot(true);
    if (backlog) m_backlog->restoreRecord(*backlog);
    // 2. The record's fields.
    m_logs = std::move(record.logs);
    m_autosaveMode = record.autosaveMode;
    if (m_layers) {
        m_layers->clear();
        for (const auto& [path, blocks] : m_logs.layerLogs) {
            bool first = true;
            for (const CScriptBlock& block : blocks) {
                HistoryTag tag{block.name(), LayerAttributes(block.attributes().begin(), block.attributes().end())};
                if (first) m_layers->start(path, std::move(tag));
                else m_layers->append(path, std::move(tag));
                first = false;
            }
        }
    }
    // 3-5. Scenario files, self-repair, the restoring state.
    m_engine->applySaveState(std::move(record.runner));
    m_engine->loadSavedPositions();
    // 6-7. The message layers, each with its committed line-breaking tags
    //      and its page.
    restoreMessageLayers(record.messages);
    // 8. Layer logs: what makes layers first, then what changes them.
    std::vector<std::string> order = m_logs.layerOrder;
    for (const auto& [path, blocks] : m_logs.layerLogs)
        if (std::find(order.begin(), order.end(), path) == order.end()) order.push_back(path);
    for (int pass = 0; pass < 2; ++pass) {
        for (const std::string& path : order) {
            const auto found = m_logs.layerLogs.find(path);
            if (found == m_logs.layerLogs.end()) continue;
            for (const CScriptBlock& block : found->second) {
                const bool makes = block.name() == "lyc" || block.name() == "anime" || block.name() == "video";
                if (makes == (pass == 0)) replay(block);
            }
        }
    }
    // Properties that changed without a tag, over what the logs built.
    for (const auto& [path, blocks] : m_logs.propertySnapshots)
        for (const CScriptBlock& block : blocks) replay(block);
    // 10. Looping music, then looping effects; the sound remembers them
    //     again for the next save (replays are not remembered).
    if (m_sound) m_sound->setRemembered(m_logs.musicPresent, m_logs.music, m_logs.effects);
    if (m_logs.musicPresent) replay(m_logs.music);
    for (const auto& [id, block] : m_logs.effects) replay(block);
    // The display's history holds the layer logs from now on.
    if (m_layers) {
        m_logs.layerLogs.clear();
        m_logs.layerOrder.clear();
    }
    // 11. The saved mode.
    m_engine->finishRestore(resumeMode, previousMode);
}

}  // namespace selvane
