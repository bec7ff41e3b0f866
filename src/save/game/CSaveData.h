#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/TextEncoding.h"
#include "save/CMemory.h"
#include "save/CSaveWriter.h"
#include "save/ISaveBacklog.h"
#include "save/SaveContainer.h"
#include "save/TextTweenInfo.h"
#include "save/game/SaveRecords.h"
#include "script/CScriptBlock.h"
#include "script/RunnerSubsystems.h"

namespace selvane {

class CLayerHistory;
class CMessageDisplay;
class CSelvaneSound;
class CSerializer;
class CSelvane;
class ISaveFileSystem;

// Everything the engine persists: game saves, "saveg.dat" (the "g."
// variables and the blocks already read), "system.dat" (the "s." variables)
// and "autosave.dat", all in the save container; and the remembered tag state
// a load replays to rebuild the screen.
//
// The frame thread only serializes; compressing, writing, fsync and the
// rename run on the writer thread, in order. Every write replaces its file
// atomically, and a load checks the whole file before it resets the engine,
// so neither a killed process nor a damaged file costs a player a save.
class CSaveData : public IRunnerSaveData {
public:
    using CTweenInfoSerializer = TextTweenInfoSerializer;

    // A save file is never larger than its largest stream plus what deflate
    // adds.
    static constexpr std::size_t kMaxFileSize = kMaxSaveStreamSize + (kMaxSaveStreamSize >> 8) + 64;

    enum AutosaveMode : std::int32_t { kAutosaveNone = 0, kAutosaveOnClose = 1, kAutosaveEveryClickWait = 2 };

    struct Settings {
        std::string folder;  // the save folder (UTF-8 path)
        bool noSave = false;
        bool threaded = true;
        ISaveFileSystem* files = nullptr;  // null: the real file system
        TextEncoding encoding = TextEncoding::ShiftJis;
        // "SaveDataPath" and "ini.NoSave" of the configuration store.
        static Settings fromConfiguration();
    };

    explicit CSaveData(Settings settings = Settings::fromConfiguration());
    ~CSaveData() override;
    CSaveData(const CSaveData&) = delete;
    CSaveData& operator=(const CSaveData&) = delete;

    // Connects the engine (and the display's layer logs, null without a
    // display).
    void attach(CSelvane& engine, CLayerHistory* layers);
    // The message layers and the sound whose state a game save holds (each
    // may be null: a save then holds the reset state of that part).
    void attachSubsystems(CMessageDisplay* messages, CSelvaneSound* sound) {
        m_messages = messages;
        m_sound = sound;
    }
    // The backlog that game saves keep (tag 31); none: saves hold no backlog.
    void attachBacklog(std::shared_ptr<ISaveBacklog> backlog) { m_backlog = std::move(backlog); }

    // IRunnerSaveData
    void loadGlobalAndSystem() override;
    void clearSlotTables() override;
    void writeSystemData() override { save(false, true, ""); }
    void clickWaitSave() override;
    void shutdownSave() override;
    void poll() override;
    // "save": a game save to "file" (none when absent) with the global data.
    void saveTag(const CScriptBlock& block) override;
    // "load": then shows the restored screen, through "trans" when the tag
    // has a "type".
    void loadTag(const CScriptBlock& block) override;
    // "autosave": "allow" 0, 1 or 2 sets the mode; other values change nothing.
    void autosaveTag(const CScriptBlock& block) override;

    // Writes a game save to `name` (none when empty), then "saveg.dat" and
    // "system.dat" when asked or when a "g." variable changed. `tag` is the
    // script's tag, named when a failure is reported. True when a name is
    // refused (writes fail later, on the writer thread, and are reported).
    bool save(bool withBacklog, bool withGlobal, std::string_view name, const CScriptBlock* tag = nullptr);
    // Reads a file of any kind and applies it; true on failure with `error`.
    // A damaged file leaves the running game untouched.
    bool load(bool saveGlobalFirst, std::string_view name, std::string& error);
    // Checks a file's bytes as a load does before it changes anything (the
    // container, the record, and a game record's names and tags) without
    // applying them: for files that come from outside, such as a server's
    // copy, before they may replace a save. False when sound.
    bool checkFile(const std::vector<std::uint8_t>& bytes, std::string& error) const;
    // Returns once every write posted so far is on disk.
    void drain() { m_writer.drain(); }

    SaveLogs& logs() { return m_logs; }
    std::int32_t autosaveMode() const { return m_autosaveMode; }
    void setAutosaveMode(std::int32_t mode) { m_autosaveMode = mode; }
    std::size_t sizeHint(SaveKind kind) const;
    std::int32_t loadedVersion() const { return m_loadedVersion; }
    const std::string& folder() const { return m_settings.folder; }

    // The frame thread's part of a game save: the record, copied out of the
    // engine. Serializing it is the writer thread's work.
    GameRecord captureGame(bool withBacklog);
    // The record, serialized (the stream a game save compresses).
    CMemory serializeGame(bool withBacklog) { return serializeRecord(captureGame(withBacklog)); }

private:
    struct Failure {
        std::string message;
        std::optional<CScriptBlock> tag;
    };

    void snapshotDraggedLayers(SaveLogs& logs);
    // A file's bytes read into the record of its kind and checked.
    struct Decoded {
        SaveFile file;
        GameRecord game;
        GlobalRecord global;
        SystemRecord system;
    };
    bool decode(const std::vector<std::uint8_t>& bytes, Decoded& out, std::string& error) const;

    CMemory serializeGlobal();
    CMemory serializeSystem();
    CMemory serializeRecord(const GameRecord& record);
    // Queues a write of the stream `make` gives (on the writer thread).
    void post(SaveKind kind, std::string name, std::function<CMemory()> make, const CScriptBlock* tag);
    CMemory serialize(SaveKind kind, const std::function<void(CSerializer&)>& write);
    void restoreGame(GameRecord&& record);
    void applyGlobal(GlobalRecord&& record);
    void applySystem(SystemRecord&& record);
    void callLuaHook(std::string& handler, const char* failureFormat, std::string_view file);
    void replay(const CScriptBlock& block);
    void restoreMessageLayers(const CMessageDisplay::SavedState& state);
    std::string nativeName(std::string_view name) const;

    Settings m_settings;
    ISaveFileSystem* m_files;
    CSelvane* m_engine = nullptr;
    CLayerHistory* m_layers = nullptr;
    CMessageDisplay* m_messages = nullptr;
    CSelvaneSound* m_sound = nullptr;
    std::shared_ptr<ISaveBacklog> m_backlog;
    SaveLogs m_logs;
    std::int32_t m_autosaveMode = kAutosaveNone;
    // The game hint changes on the writer thread.
    std::atomic<std::size_t> m_gameHint{20480};
    std::atomic<std::size_t> m_globalHint{2048};
    std::atomic<std::size_t> m_systemHint{10240};
    std::int32_t m_loadedVersion = 0;
    SaveKind m_loadedKind = SaveKind::Game;
    std::shared_ptr<CTweenInfoSerializer> m_tweenSerializer;
    std::mutex m_failureMutex;
    std::vector<Failure> m_failures;
    CSaveWriter m_writer;  // last: drained before the rest goes
};

}  // namespace selvane
