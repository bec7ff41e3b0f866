/*
 * Tests CSaveData end to end through a headless game whose scripts save, load and change
 * variables, with files written to a temporary folder. SavingGame ties a CSaveData to a
 * HeadlessGame; its run() drains the writer, so files exist by the time a test looks. Other tests
 * skip the engine and round-trip GameRecord through writeGameRecord and readGameRecord, or forge
 * container files, to check what a load restores, keeps or refuses. Two fakes, RecordingLua and
 * FakeBacklog, stand in for the Lua hooks and the message backlog so that their calls and records
 * can be inspected. save and load return false on success, as decodeSaveFile does.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../script/HeadlessGame.h"
#include "input/InputCodes.h"
#include "save/CSerializer.h"
#include "save/SaveContainer.h"
#include "save/game/CSaveData.h"
#include "save/game/SaveRecords.h"

namespace selvane::test {
namespace {

using Files = std::map<std::string, std::string>;
using Bytes = std::vector<std::uint8_t>;

// Only the save-data slot is filled; every other subsystem keeps its default.
CSelvane::Subsystems withSaveData(const std::shared_ptr<CSaveData>& data) {
    CSelvane::Subsystems subsystems;
    subsystems.saveData = data;
    return subsystems;
}

// A headless game whose save data writes into `saveFolder`.
class SavingGame {
public:
    // m_data is declared before m_game, so it is built first and can be handed to the game;
    // attaching it needs the finished engine, so that happens in the body.
    SavingGame(const Files& files, const std::filesystem::path& saveFolder, bool noSave = false)
        : m_data(std::make_shared<CSaveData>(settings(saveFolder, noSave))), m_game(files, 1, withSaveData(m_data)) {
        m_data->attach(m_game.engine(), nullptr);
    }
    // Static, so tests that assemble their own HeadlessGame with extra subsystems can build the
    // same settings.
    static CSaveData::Settings settings(const std::filesystem::path& folder, bool noSave) {
        CSaveData::Settings settings;
        settings.folder = folder.string();
        settings.noSave = noSave;
        settings.encoding = textEncoding();
        return settings;
    }
    HeadlessGame& game() { return m_game; }
    CSaveData& data() { return *m_data; }
    // Runs until the runner waits (or the frames run out) and settles the
    // writer, so that files are on disk.
    SavingGame& run(int frames = 5) {
        m_game.run(frames);
        // Writes run on a writer thread; draining makes the files visible before the extra frame
        // gives the engine a turn after the writer is done.
        m_data->drain();
        m_game.frame();
        return *this;
    }
    void click() {
        m_game.press(inputcode::kLeftButton);
        run();
    }

private:
    std::shared_ptr<CSaveData> m_data;
    HeadlessGame m_game;
};

// Plain substring search over the accumulated log.
bool logHas(HeadlessGame& game, const std::string& text) { return game.log().find(text) != std::string::npos; }

// The script sets a game variable, a g. variable and an s. variable, saves and waits, then changes
// all three, adds t.z and loads. Only the game variable reverts, t.z disappears because the save
// never held it, and the caret returns to the wait after the save tag, so "after" is never set.
TEST(SaveData, SaveChangeLoadRestoresGameVariablesButNotGlobalOrSystemOnes) {
    TempDir saves;
    SavingGame saving(Files{{"main.svt",
                             "[var name=a data=1][var name=g.x data=1][var name=s.y data=1][save file=slot.dat]@"
                             "[var name=a data=2][var name=g.x data=2][var name=s.y data=2][var name=t.z data=2]"
                             "[load file=slot.dat][var name=after data=1]"}},
                      saves.path());
    saving.run();
    ASSERT_EQ(saving.game().mode(), CSelvane::kClickWait);
    EXPECT_TRUE(saves.exists("slot.dat"));
    saving.click();
    HeadlessGame& game = saving.game();
    EXPECT_EQ(game.var("a"), "1");
    EXPECT_EQ(game.var("g.x"), "2");
    EXPECT_EQ(game.var("s.y"), "2");
    EXPECT_FALSE(game.has("t.z"));
    // Resumed just after the save tag: at the click wait again.
    EXPECT_EQ(game.mode(), CSelvane::kClickWait);
    EXPECT_FALSE(game.has("after"));
    EXPECT_EQ(saving.data().loadedVersion(), 1002);
}

TEST(SaveData, CallStackAndLocalFramesComeBack) {
    TempDir saves;
    SavingGame saving(Files{{"main.svt", "[call file=sub label=go][var name=back data=$depth][exit]"},
                            {"sub.svt", "*go\n[var name=depth data=inside]@[return]"}},
                      saves.path());
    saving.run();
    ASSERT_EQ(saving.game().mode(), CSelvane::kClickWait);
    // Saved at the click wait inside sub.svt, one call deep.
    ASSERT_FALSE(saving.data().save(false, false, "slot.dat"));
    saving.data().drain();
    // Changed after the save, so the later value of back shows whether the load put the saved one
    // back.
    saving.game().engine().variables().setString("depth", "changed");
    std::string error;
    ASSERT_FALSE(saving.data().load(false, "slot.dat", error)) << error;
    CSelvane& engine = saving.game().engine();
    ASSERT_EQ(engine.callStack().size(), 1u);
    EXPECT_EQ(engine.callStack().front().file, "main.svt");
    EXPECT_EQ(engine.caret().file, "sub.svt");
    EXPECT_EQ(engine.mode(), CSelvane::kClickWait);
    saving.click();
    // The return restored from the save lands in main.svt, which then copies the restored depth
    // into back.
    EXPECT_EQ(saving.game().var("back"), "inside");
}

// The runner's settings and its finish handlers come back with the save,
// and a restored finish handler fires after the load.
TEST(SaveData, RunnerSettingsAndFinishHandlersComeBack) {
    TempDir saves;
    SavingGame saving(Files{{"main.svt", "[automode syncse=a,b][alreadyread mode=0][avoid file=dim windowbutton=2]"
                                         "[hide allow=0][setonsoundfinish id=rain label=rained]"
                                         "[setonvideofinish id=film label=filmed][save file=slot.dat]@"
                                         "[automode syncse=c][alreadyread mode=1][avoid file=\"\" windowbutton=0]"
                                         "[hide allow=1][delonsoundfinish id=rain][delonvideofinish id=film]"
                                         "[load file=slot.dat]\n"
                                         "*rained\n[var name=fired data=rain]@"}},
                      saves.path());
    saving.run();
    // Captured at the click wait right after the save tag, so it holds the state the save wrote.
    const RunnerSaveState saved = saving.game().engine().captureSaveState();
    saving.click();
    CSelvane& engine = saving.game().engine();
    const RunnerSaveState loaded = engine.captureSaveState();
    EXPECT_EQ(loaded.syncSounds, (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(loaded.alreadyReadTracking);
    EXPECT_EQ(loaded.avoidImage, "dim");
    EXPECT_EQ(loaded.avoidWindowButton, 2);
    EXPECT_FALSE(loaded.hideAllowed);
    ASSERT_EQ(loaded.finishHandlers.size(), 2u);
    // The first part of the script registers the two handlers, and the script removes both of them
    // before the load; finding both here means they came from the save.
    EXPECT_EQ(loaded.finishHandlers, saved.finishHandlers);
    ASSERT_NE(engine.videoFinishHandlers().find("film"), nullptr);
    // Back at the click wait after the save tag: the sound's end runs its handler.
    ASSERT_EQ(saving.game().mode(), CSelvane::kClickWait);
    // The restored sound handler must jump to *rained, which sets fired and then waits at its own
    // click wait.
    engine.soundFinished("rain");
    saving.run();
    EXPECT_EQ(saving.game().var("fired"), "rain");
}

// Every message-layer record comes back under its own tag: a field written
// under another's tag, or read into the wrong layer, shows here.
TEST(SaveData, MessageLayerRecordsRoundTrip) {
    // Every field gets a distinct, non-default value, so a field written under another's tag or
    // read into the wrong layer compares unequal.
    GameRecord written;
    CMessageDisplay::SavedState& state = written.messages;
    state.current = "msg";
    state.stack = {"", "name"};
    state.defaultFont.apply({{"size", "30"}});
    state.hideWindows = {"msg", "name"};
    state.backlogIncludesFonts = false;
    CMessageDisplay::SavedLayer& msg = state.layers["msg"];
    msg.record = {{"font", {{"size", "28"}}}, {"print", {{"data", "text"}}}, {"rt", {}}};
    CFontProperty big;
    big.apply({{"size", "40"}, {"left", "90"}});
    msg.pageStartFonts = {CFontProperty(), big};
    msg.prohibit = TextTag{"prohibit", {{"head", "x"}}};
    msg.pendingIndent = TextTag{"wordparts", {{"parts", "ab"}}};
    msg.in = {{2, false, 3, -1.0f, 240, 35, true, 0, false}};
    msg.hide = {{0, true, 0, 20.0f, 100, 0, false, 0, true}};
    msg.glyph = {true, true, false, "mark", "", 6, 4, 0, 0};
    msg.icon = {true, "auto"};
    CMessageDisplay::SavedLayer& name = state.layers["name"];
    name.layered = true;
    name.pendingProhibit = TextTag{"prohibit", {{"foot", "y"}}};
    // The name layer gets the msg layer's in and hide values in its out and show slots, so each
    // transition slot is checked with real data on one of the two layers.
    name.out = msg.in;
    name.show = msg.hide;

    CSerializer out;
    writeGameRecord(out, written);
    CSerializer in(out.finish());
    GameRecord read;
    readGameRecord(in, read);
    const CMessageDisplay::SavedState& back = read.messages;
    EXPECT_EQ(back.current, "msg");
    EXPECT_EQ(back.stack, state.stack);
    EXPECT_EQ(back.defaultFont, state.defaultFont);
    EXPECT_EQ(back.hideWindows, state.hideWindows);
    EXPECT_FALSE(back.backlogIncludesFonts);
    ASSERT_EQ(back.layers.size(), 2u);
    // indent is never set, so it is compared at its default on both layers.
    for (const auto& [layer, saved] : state.layers) {
        const CMessageDisplay::SavedLayer& got = back.layers.at(layer);
        EXPECT_EQ(got.layered, saved.layered) << layer;
        EXPECT_EQ(got.record, saved.record) << layer;
        EXPECT_EQ(got.pageStartFonts, saved.pageStartFonts) << layer;
        EXPECT_EQ(got.prohibit, saved.prohibit) << layer;
        EXPECT_EQ(got.pendingProhibit, saved.pendingProhibit) << layer;
        EXPECT_EQ(got.indent, saved.indent) << layer;
        EXPECT_EQ(got.pendingIndent, saved.pendingIndent) << layer;
        EXPECT_EQ(got.in, saved.in) << layer;
        EXPECT_EQ(got.out, saved.out) << layer;
        EXPECT_EQ(got.show, saved.show) << layer;
        EXPECT_EQ(got.hide, saved.hide) << layer;
        EXPECT_EQ(got.glyph.homing, saved.glyph.homing) << layer;
        EXPECT_EQ(got.glyph.layer, saved.glyph.layer) << layer;
        EXPECT_EQ(got.glyph.left, saved.glyph.left) << layer;
        EXPECT_EQ(got.glyph.top, saved.glyph.top) << layer;
        EXPECT_EQ(got.icon.hasLayer, saved.icon.hasLayer) << layer;
        EXPECT_EQ(got.icon.layer, saved.icon.layer) << layer;
    }
}

// The backlog's settings come back under their own tags, each layer's view
// layer with its own layer; a save written without them reads as the reset
// values.
TEST(SaveData, BacklogSettingsRoundTripAndDefaultWhenAbsent) {
    GameRecord written;
    CMessageDisplay::SavedState& state = written.messages;
    state.backlog = {false, false, "past", {"msg", "face"}};
    state.layers["msg"].backlogLayer = {true, "scroll"};
    state.layers["msg"].icon = {true, "auto"};
    state.layers["name"].backlogLayer = {true, "nameplate"};
    CSerializer out;
    writeGameRecord(out, written);
    CSerializer in(out.finish());
    GameRecord read;
    // A stale entry placed before the read must be replaced by the saved list, not merged with it.
    read.messages.backlog.hidden = {"stale"};
    readGameRecord(in, read);
    const CMessageDisplay::SavedState& back = read.messages;
    EXPECT_FALSE(back.backlog.allowed);
    EXPECT_FALSE(back.backlog.writePages);
    EXPECT_EQ(back.backlog.layerName, "past");
    EXPECT_EQ(back.backlog.hidden, state.backlog.hidden);
    ASSERT_EQ(back.layers.size(), 2u);
    for (const auto& [layer, saved] : state.layers) {
        EXPECT_EQ(back.layers.at(layer).backlogLayer.hasLayer, saved.backlogLayer.hasLayer) << layer;
        EXPECT_EQ(back.layers.at(layer).backlogLayer.layer, saved.backlogLayer.layer) << layer;
        EXPECT_EQ(back.layers.at(layer).icon.layer, saved.icon.layer) << layer;
    }

    // An empty stream holds no backlog tags, so every backlog field must come out as the reset
    // defaults, and the hidden list must come out empty.
    CSerializer empty;
    CSerializer none(empty.finish());
    GameRecord defaults;
    readGameRecord(none, defaults);
    const CMessageDisplay::BacklogSettings reset;
    EXPECT_EQ(defaults.messages.backlog.allowed, reset.allowed);
    EXPECT_EQ(defaults.messages.backlog.writePages, reset.writePages);
    EXPECT_EQ(defaults.messages.backlog.layerName, reset.layerName);
    EXPECT_TRUE(defaults.messages.backlog.hidden.empty());
}

// One row per autosave mode: the allow value, whether the script changes a g. variable, and
// whether autosave.dat, the global pair saveg.dat and system.dat, and a closing autosave are
// expected.
struct AutosaveCase {
    const char* allow;
    bool changeGlobal;
    bool autosaveAtClickWait;
    bool globalAtClickWait;
    bool autosaveOnClose;
};

TEST(SaveData, AutosaveModes) {
    // Traced: allow=2 writes autosave.dat at the click wait and again on close; allow=1 writes it
    // only on close; allow=0 never writes it. Under 1 and 0, the global files appear at the click
    // wait only when a g. variable changed.
    const AutosaveCase cases[] = {
        {"2", false, true, false, true},  {"1", false, false, false, true}, {"1", true, false, true, true},
        {"0", false, false, false, false}, {"0", true, false, true, false},
    };
    for (const AutosaveCase& c : cases) {
        TempDir saves;
        const std::string change = c.changeGlobal ? "[var name=g.seen data=1]" : "";
        SavingGame saving(Files{{"main.svt", std::string("[autosave allow=") + c.allow + "]" + change + "@@"}},
                          saves.path());
        saving.run();
        ASSERT_EQ(saving.game().mode(), CSelvane::kClickWait);
        EXPECT_EQ(saves.exists("autosave.dat"), c.autosaveAtClickWait) << c.allow;
        EXPECT_EQ(saves.exists("saveg.dat"), c.globalAtClickWait) << c.allow << c.changeGlobal;
        EXPECT_EQ(saves.exists("system.dat"), c.globalAtClickWait) << c.allow << c.changeGlobal;
        // Removed so the check after shutdown sees only a file written while closing.
        std::filesystem::remove(saves.path() / "autosave.dat");
        saving.game().engine().shutdown();
        EXPECT_EQ(saves.exists("autosave.dat"), c.autosaveOnClose) << c.allow;
        // Whatever the mode, shutting down leaves saveg.dat on disk.
        EXPECT_TRUE(saves.exists("saveg.dat"));
    }
}

TEST(SaveData, NoSaveWritesNothingButLoadsStillWork) {
    TempDir saves;
    {
        // The first game's lifetime ends with this scope, leaving g.kept=7 in saveg.dat for the
        // next one.
        SavingGame writer(Files{{"main.svt", "[var name=g.kept data=7][save file=slot.dat]@"}}, saves.path());
        writer.run();
    }
    ASSERT_TRUE(saves.exists("slot.dat"));
    std::filesystem::remove(saves.path() / "slot.dat");
    // noSave is set, so neither the save tag nor allow=2 may create a file, yet the saveg.dat
    // already on disk is still read.
    SavingGame quiet(Files{{"main.svt", "[autosave allow=2][save file=slot.dat]@"}}, saves.path(), true);
    quiet.run();
    quiet.game().engine().shutdown();
    EXPECT_FALSE(saves.exists("slot.dat"));
    EXPECT_FALSE(saves.exists("autosave.dat"));
    EXPECT_EQ(quiet.game().var("g.kept"), "7");  // saveg.dat was read at boot
}

TEST(SaveData, AlreadyReadBlocksSurviveARestart) {
    TempDir saves;
    const Files files{{"main.svt", "[var name=first data=$s.status.alreadyread]@[exit]"}};
    {
        SavingGame once(files, saves.path());
        once.run();
        // On a first run the block has never been read.
        EXPECT_EQ(once.game().var("first"), "0");
        once.click();
        // [exit] ends the game, which writes the read record into saveg.dat.
        ASSERT_TRUE(once.game().engine().isExiting());
    }
    ASSERT_TRUE(saves.exists("saveg.dat"));
    SavingGame again(files, saves.path());
    again.run();
    // The second boot reads saveg.dat, so the same block now counts as read.
    EXPECT_EQ(again.game().var("first"), "1");
}

TEST(SaveData, GlobalAndSystemFilesChangeOnlyVariablesAndTheReadRecord) {
    TempDir saves;
    SavingGame saving(Files{{"main.svt", "[var name=g.a data=1][var name=s.b data=2][var name=c data=3]@"}},
                      saves.path());
    saving.run();
    // Writes the global and system files now, holding g.a=1 and s.b=2; the drain makes sure they
    // are on disk before the variables change.
    saving.data().writeSystemData();
    saving.data().drain();
    CSelvane& engine = saving.game().engine();
    engine.variables().setString("g.a", "x");
    engine.variables().setString("s.b", "y");
    engine.variables().setString("c", "z");
    const int index = engine.caret().index;
    std::string error;
    // Loading either file restores only its own variables. The plain variable c, the caret index
    // and the click-wait mode must stay as they were.
    ASSERT_FALSE(saving.data().load(false, "saveg.dat", error)) << error;
    ASSERT_FALSE(saving.data().load(false, "system.dat", error)) << error;
    EXPECT_EQ(saving.game().var("g.a"), "1");
    EXPECT_EQ(saving.game().var("s.b"), "2");
    EXPECT_EQ(saving.game().var("c"), "z");
    EXPECT_EQ(engine.caret().index, index);
    EXPECT_EQ(engine.mode(), CSelvane::kClickWait);
}

TEST(SaveData, EditedScenarioIsRepairedToTheMovedBlock) {
    TempDir saves;
    // The save is taken at the first click wait, recorded at block index 2 of main.svt.
    SavingGame saving(Files{{"main.svt", "[var name=a data=1]\n@\n[var name=b data=1]\n@"}}, saves.path());
    saving.run();
    ASSERT_FALSE(saving.data().save(false, false, "slot.dat"));
    saving.data().drain();
    // Two lines are added before the saved position.
    saving.game().dir().write("main.svt", "[var name=new1 data=1]\n[var name=new2 data=1]\n[var name=a data=1]\n@\n"
                                          "[var name=b data=1]\n@");
    saving.game().engine().reloadScripts();
    std::string error;
    ASSERT_FALSE(saving.data().load(false, "slot.dat", error)) << error;
    // The load logs the repair that moved the saved index from 2 to 4, the two added lines.
    EXPECT_TRUE(logHas(saving.game(), "file:main.svt index:2->4")) << saving.game().log();
    saving.click();
    EXPECT_EQ(saving.game().var("b"), "1");
    // The resume is after the moved block, so the new lines above it never run.
    EXPECT_FALSE(saving.game().has("new1"));
}

TEST(SaveData, KeyConfigurationComesBackWithTheSave) {
    TempDir saves;
    // Role 0 gets the listed keys, and role 5 is given none.
    SavingGame saving(Files{{"main.svt", "[keyconfig role=0 keys=\"65,137\"][keyconfig role=5]@"}}, saves.path());
    saving.run();
    CSelvane& engine = saving.game().engine();
    const CKeyConfig::Bindings before = engine.keyConfig().bindings();
    ASSERT_FALSE(saving.data().save(false, false, "slot.dat"));
    saving.data().drain();
    // Reset after the save, so matching bindings can only come from the loaded file.
    engine.keyConfig().setDefaults();
    std::string error;
    ASSERT_FALSE(saving.data().load(false, "slot.dat", error)) << error;
    EXPECT_EQ(engine.keyConfig().bindings(), before);
    // The test expects role 0's key set to hold only 65, while the other listed value shows up as
    // a wheel-down binding.
    EXPECT_EQ(engine.keyConfig().bindings().at(0), (std::set<int>{65}));
    EXPECT_TRUE(engine.keyConfig().isBoundToWheelDown(0));
    EXPECT_FALSE(engine.keyConfig().isBoundToWheelUp(5));
}

// A snapshot of what a failed load must leave alone.
struct GameState {
    std::map<std::string, std::string> variables;
    std::string file;
    int index = 0;
    int mode = 0;
    bool operator==(const GameState&) const = default;
};

GameState stateOf(CSelvane& engine) {
    GameState state;
    // Values are compared as strings, so a change of type that keeps the text passes unnoticed.
    for (const auto& [name, value] : engine.variables().variables()) state.variables[name] = value.toString();
    state.file = engine.caret().file;
    state.index = engine.caret().index;
    state.mode = engine.mode();
    return state;
}

TEST(SaveData, TruncatedSaveAtEveryLengthIsRefusedAndTheGameGoesOn) {
    TempDir saves;
    SavingGame saving(Files{{"main.svt", "[var name=a data=1][save file=slot.dat][var name=a data=2]@"}}, saves.path());
    saving.run();
    const std::string whole = saves.read("slot.dat");
    ASSERT_GT(whole.size(), 12u);
    const GameState before = stateOf(saving.game().engine());
    // Every prefix of a real save, from zero bytes up to one short, must be refused, and the game
    // must be left exactly as it was before each try.
    for (std::size_t size = 0; size < whole.size(); ++size) {
        saves.write("cut.dat", whole.substr(0, size));
        std::string error;
        EXPECT_TRUE(saving.data().load(false, "cut.dat", error)) << size;
        ASSERT_EQ(stateOf(saving.game().engine()), before) << size;
    }
}

// Writes the record and wraps it in a compressed Game container, so the load gets past the
// container checks and reaches the record checks.
Bytes gameSave(const GameRecord& record) {
    CSerializer out;
    writeGameRecord(out, record);
    return encodeSaveFile(SaveKind::Game, out.finish());
}

TEST(SaveData, HostileSavesAreRefusedBeforeTheyTouchTheGame) {
    TempDir saves;
    SavingGame saving(Files{{"main.svt", "[var name=a data=1]@"}, {"other.svt", "@"}}, saves.path());
    saving.run();
    const GameState before = stateOf(saving.game().engine());
    // Starts from a record whose caret names a scenario that exists, so each case differs from a
    // loadable record by its one change alone.
    const auto variant = [&](auto change) {
        GameRecord record;
        record.runner.caret.file = "main.svt";
        change(record);
        return record;
    };
    // The cases cover scenario paths outside the game folder, tags the load refuses in queued
    // interrupts, handlers, layer logs and music, a handler file outside the game, and a scenario
    // that does not exist. Each must be refused with a reason before the game changes.
    const struct {
        const char* what;
        GameRecord record;
    } cases[] = {
        {"absolute scenario", variant([](GameRecord& r) { r.runner.caret.file = "/etc/passwd"; })},
        {"scenario above the game", variant([](GameRecord& r) { r.runner.caret.file = "../other.svt"; })},
        {"drive letter", variant([](GameRecord& r) { r.runner.caret.file = "C:\\x.svt"; })},
        {"native call queued", variant([](GameRecord& r) {
             r.runner.caret.interrupts.emplace_back("callnative", CScriptBlock::Attributes{{"dll", "x"}}, 0);
         })},
        {"handler naming a file tag", variant([](GameRecord& r) {
             r.runner.globalHandlers[0] = CScriptBlock("setonautomodein", {{"handler", "lysave"}}, 0);
         })},
        {"Lua in a layer log", variant([](GameRecord& r) {
             r.logs.layerLogs["a"].emplace_back("calllua", CScriptBlock::Attributes{{"script", "x"}}, 0);
         })},
        {"save tag as music", variant([](GameRecord& r) {
             r.logs.musicPresent = true;
             r.logs.music = CScriptBlock("save", {{"file", "x.dat"}}, 0);
         })},
        {"handler file outside the game", variant([](GameRecord& r) {
             r.runner.keyHandlers[13] = CScriptBlock("setonpush", {{"file", "../../x.svt"}}, 0);
         })},
        {"missing scenario", variant([](GameRecord& r) { r.runner.caret.file = "gone.svt"; })},
    };
    for (const auto& c : cases) {
        const Bytes bytes = gameSave(c.record);
        saves.write("hostile.dat", std::string(bytes.begin(), bytes.end()));
        std::string error;
        EXPECT_TRUE(saving.data().load(false, "hostile.dat", error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_EQ(stateOf(saving.game().engine()), before) << c.what;
    }
    // The same record without the fault loads.
    const Bytes good = gameSave(variant([](GameRecord& r) {
        r.runner.caret.file = "other.svt";
        r.runner.keyHandlers[13] = CScriptBlock("setonpush", {{"file", "other.svt"}, {"handler", "mymacro"}}, 0);
    }));
    saves.write("good.dat", std::string(good.begin(), good.end()));
    std::string error;
    EXPECT_FALSE(saving.data().load(false, "good.dat", error)) << error;
    EXPECT_EQ(saving.game().engine().caret().file, "other.svt");
}

TEST(SaveData, FileAttributeMustNameAFileInsideTheSaveFolder) {
    TempDir root;
    // The save folder is a subfolder of the temp root, so a name that escapes one level up would
    // land inside root, where the test can see it.
    const auto saves = root.path() / "saves";
    SavingGame saving(Files{{"main.svt", "[save file=../escape.dat][save file=/tmp/abs.dat][save file=sub/ok.dat]"
                                         "[load file=../escape.dat]@"}},
                      saves);
    saving.run();
    EXPECT_FALSE(std::filesystem::exists(root.path() / "escape.dat"));
    // Names with a subfolder inside the save folder are allowed, and the subfolder is created.
    EXPECT_TRUE(std::filesystem::exists(saves / "sub/ok.dat"));
    // The refusal of ../escape.dat is logged by name.
    EXPECT_NE(saving.game().log().find("escape.dat"), std::string::npos);
}

TEST(SaveData, NewSaveReplacesTheFileFoundIgnoringCase) {
    TempDir saves;
    SavingGame saving(Files{{"main.svt", "[var name=a data=1]@"}}, saves.path());
    saving.run();
    // An existing file whose name differs from the save's only in case.
    saves.write("SAVE01.DAT", "old");
    ASSERT_FALSE(saving.data().save(false, false, "save01.dat"));
    saving.data().drain();
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(saves.path()))
        names.push_back(entry.path().filename().string());
    // The save overwrites the existing file and keeps its case, rather than adding a second file
    // beside it.
    EXPECT_EQ(names, std::vector<std::string>{"SAVE01.DAT"});
    EXPECT_NE(saves.read("SAVE01.DAT"), "old");
    std::string error;
    // Loading also matches the name without regard to case.
    EXPECT_FALSE(saving.data().load(false, "Save01.dat", error)) << error;
}

TEST(SaveData, UncompressedVersion1001LoadsAndUnreadableVersionsDoNot) {
    TempDir saves;
    SavingGame saving(Files{{"main.svt", "[var name=a data=1]@[var name=a data=2]@"}}, saves.path());
    saving.run();
    CSerializer out;
    GameRecord record;
    // The state is captured at the first click wait, where a is 1.
    record.runner = saving.game().engine().captureSaveState();
    writeGameRecord(out, record);
    const CMemory stream = out.finish();
    const Bytes old = encodeUncompressedSaveFile(SaveKind::Game, 1001, stream);
    saves.write("old.dat", std::string(old.begin(), old.end()));
    Bytes future = encodeSaveFile(SaveKind::Game, stream);
    // Patches only the two low bytes of the version word; the two above them already hold zero.
    future[4] = std::uint8_t(1003 & 0xFF);
    future[5] = std::uint8_t(1003 >> 8);
    saves.write("future.dat", std::string(future.begin(), future.end()));
    saving.click();
    ASSERT_EQ(saving.game().var("a"), "2");
    std::string error;
    // The version 1003 file is refused and a keeps the value it already had.
    EXPECT_TRUE(saving.data().load(false, "future.dat", error));
    EXPECT_EQ(saving.game().var("a"), "2");
    // The uncompressed 1001 file loads, brings a back to 1, and is reported as the loaded version.
    EXPECT_FALSE(saving.data().load(false, "old.dat", error)) << error;
    EXPECT_EQ(saving.game().var("a"), "1");
    EXPECT_EQ(saving.data().loadedVersion(), 1001);
}

TEST(SaveData, FailedWriteIsReportedAndTheOldSaveStays) {
    TempDir saves;
    saves.write("slot.dat", "old save");
    // A folder in the way of the file makes the rename fail.
    saves.write("blocked.dat/inside", "x");
    SavingGame saving(Files{{"main.svt", "[save file=blocked.dat]@"}}, saves.path());
    saving.run();
    // One more frame lets the engine log the failure the writer reported.
    saving.game().frame();
    EXPECT_TRUE(logHas(saving.game(), "blocked.dat")) << saving.game().log();
    // A failed save elsewhere in the folder leaves an unrelated slot untouched.
    EXPECT_EQ(saves.read("slot.dat"), "old save");
}

TEST(SaveData, SizeHintsDoubleUntilTheyHoldTheWrittenStream) {
    TempDir saves;
    std::string big = "[var name=big data=" + std::string(50000, 'x') + "]@";
    SavingGame saving(Files{{"main.svt", big}}, saves.path());
    saving.run();
    // 20480 is the starting hint for game saves.
    EXPECT_EQ(saving.data().sizeHint(SaveKind::Game), 20480u);
    saving.data().save(false, true, "slot.dat");
    saving.data().drain();  // the writer thread serializes game saves
    // With a 50000-character variable in it, the stream exceeds both 20480 and 40960, so the hint
    // doubles twice, to 81920. The global hint stays at its starting 2048.
    EXPECT_EQ(saving.data().sizeHint(SaveKind::Game), 81920u);
    EXPECT_EQ(saving.data().sizeHint(SaveKind::Global), 2048u);
}

TEST(SaveData, LoadTagReportsADamagedFileAndTheScriptGoesOn) {
    TempDir saves;
    // A plausible header followed by text that is no zlib stream.
    saves.write("bad.dat", "BOWS\xEA\x03\x00\x00garbage");
    SavingGame saving(Files{{"main.svt", "[var name=a data=1][load file=bad.dat][load file=missing.dat]"
                                         "[var name=after data=1]@"}},
                      saves.path());
    saving.run();
    EXPECT_EQ(saving.game().var("after"), "1");
    EXPECT_TRUE(logHas(saving.game(), "bad.dat")) << saving.game().log();
    // The damaged file is reported but the missing one is passed over silently; in both cases the
    // script goes on to set after.
    EXPECT_FALSE(logHas(saving.game(), "missing.dat")) << saving.game().log();
}

// The waits of a busy runner are not saved: a save taken during a timed
// wait resumes running instead of waiting for a deadline it no longer has.
TEST(SaveData, SaveDuringATimedWaitResumesRunning) {
    TempDir saves;
    SavingGame saving(Files{{"main.svt", "[wait time=100000][var name=done data=1]@"}}, saves.path());
    // Three frames are enough to reach the long timed wait without finishing it.
    saving.run(3);
    ASSERT_EQ(saving.game().mode(), CSelvane::kTimedWait);
    ASSERT_FALSE(saving.data().save(false, false, "slot.dat"));
    saving.data().drain();
    std::string error;
    ASSERT_FALSE(saving.data().load(false, "slot.dat", error)) << error;
    saving.run(2);
    // After the load the runner continues at once, instead of waiting out the original 100000.
    EXPECT_EQ(saving.game().var("done"), "1");
    EXPECT_EQ(saving.game().mode(), CSelvane::kClickWait);
}

// Lua stands in for the onSave and onLoad hooks: each gets a table whose
// "file" is the file name; a failing one is reported and cleared.
class RecordingLua final : public IRunnerLua {
public:
    // Records each call as name(file). fields.at throws if "file" is absent, so a hook called
    // without the file name fails the test. Only "broken" reports a failure, by returning true
    // with an error message.
    bool callHook(std::string_view name, const std::map<std::string, std::string>& fields,
                  std::string& error) override {
        calls.push_back(std::string(name) + "(" + fields.at("file") + ")");
        if (name == "broken") error = "attempt to call a nil value";
        return name == "broken";
    }
    std::vector<std::string> calls;
};

TEST(SaveData, LuaHooksSeeTheFileAndAFailingOneIsClearedAfterItsReport) {
    TempDir saves;
    auto lua = std::make_shared<RecordingLua>();
    auto data = std::make_shared<CSaveData>(SavingGame::settings(saves.path(), false));
    CSelvane::Subsystems subsystems;
    subsystems.saveData = data;
    subsystems.lua = lua;
    HeadlessGame game(Files{{"main.svt", "@"}}, 1, subsystems);
    data->attach(game.engine(), nullptr);
    game.run(3);
    // Both handler names are set before the save, so the save records them, including the broken
    // load handler.
    game.engine().luaHandlers().save = "hooks.onSave";
    game.engine().luaHandlers().load = "broken";
    ASSERT_FALSE(data->save(false, false, "a.dat"));
    std::string error;
    ASSERT_FALSE(data->load(false, "a.dat", error)) << error;
    // The save held the handler names as they were when it was written.
    EXPECT_EQ(lua->calls, (std::vector<std::string>{"hooks.onSave(a.dat)", "broken(a.dat)"}));
    EXPECT_TRUE(logHas(game, "[Lua] onLoad broken: attempt to call a nil value")) << game.log();
    // The failing load hook is cleared after its report; the save hook, which succeeded, stays.
    EXPECT_EQ(game.engine().luaHandlers().load, "");
    EXPECT_EQ(game.engine().luaHandlers().save, "hooks.onSave");
}

// Message layers whose backlog is a list of page names: emptied by every
// boot, as the engine's is, and saved as tag 1 of its record.
class FakeBacklog final : public IRunnerMessageLayers, public ISaveBacklog {
public:
    struct Record final : ISerializable {
        std::vector<std::string> pages;
        void serialize(CSerializer& out) const override { out.put(1, pages); }
        void deserialize(CSerializer& in) override { in.get(1, pages); }
    };
    // reset runs on every boot, so a fresh game starts with no pages.
    void reset() override { pages.clear(); }
    // Copies the pages only when copyCurrent is set; otherwise the record comes back empty.
    std::shared_ptr<ISerializable> makeRecord(bool copyCurrent) override {
        auto record = std::make_shared<Record>();
        if (copyCurrent) record->pages = pages;
        return record;
    }
    // dynamic_cast on a reference throws std::bad_cast if it is given any other record type.
    void restoreRecord(const ISerializable& record) override { pages = dynamic_cast<const Record&>(record).pages; }

    std::vector<std::string> pages;
};

TEST(SaveData, AGameSaveBringsItsBacklogBackAndASaveWithoutOneKeepsTheRunningBacklog) {
    TempDir saves;
    auto data = std::make_shared<CSaveData>(SavingGame::settings(saves.path(), false));
    auto backlog = std::make_shared<FakeBacklog>();
    CSelvane::Subsystems subsystems = withSaveData(data);
    subsystems.messages = backlog;
    // The autosave at the first click wait runs before the backlog has pages; the second wait
    // saves with.dat and then turns autosave off, and the next click loads autosave.dat.
    HeadlessGame game(Files{{"main.svt", "[autosave allow=2]@[autosave allow=0][save file=with.dat]@"
                                         "[load file=autosave.dat]"}},
                      1, subsystems);
    data->attach(game.engine(), nullptr);
    // The backlog is attached separately from the engine, after attach, so save data can record it
    // and restore it.
    data->attachBacklog(backlog);
    const auto step = [&] {
        game.press(inputcode::kLeftButton);
        game.run(5);
        data->drain();
    };
    game.run(5);
    data->drain();
    ASSERT_TRUE(saves.exists("autosave.dat")) << "written at the click wait, without the backlog";
    backlog->pages = {"A"};
    step();
    ASSERT_TRUE(saves.exists("with.dat"));
    // Changed after with.dat, so the later load of with.dat must replace these pages with the
    // saved ones.
    backlog->pages = {"A", "B"};
    step();
    EXPECT_EQ(game.mode(), CSelvane::kClickWait) << "back at the first click wait";
    // The autosave record held no backlog, so loading it keeps the running pages as they are.
    EXPECT_EQ(backlog->pages, (std::vector<std::string>{"A", "B"})) << "the click-wait autosave keeps no backlog";

    std::string error;
    ASSERT_FALSE(data->load(false, "with.dat", error)) << error;
    // with.dat carried the backlog, so its single saved page replaces the running two.
    EXPECT_EQ(backlog->pages, std::vector<std::string>{"A"});
}

}  // namespace
}  // namespace selvane::test
