#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "save/ISerializable.h"
#include "script/CScriptBlock.h"
#include "script/RunnerSaveState.h"
#include "text/CMessageDisplay.h"

namespace selvane {

class CSerializer;

// The remembered tag state that lets a load rebuild the screen; filled by the
// subsystems whose tags build it.
struct SaveLogs {
    using BlockLists = std::map<std::string, std::vector<CScriptBlock>>;
    using Blocks = std::map<std::string, CScriptBlock>;

    // Per layer path: "lyprop" blocks holding properties that changed
    // without a tag (a dragged layer's position), applied after the logs.
    BlockLists propertySnapshots;
    BlockLists layerLogs;          // per layer path: the tags that built it
    Blocks effects;                // looping effects by effect id
    bool musicPresent = false;
    CScriptBlock music;            // the looping music tag
    // Layer paths in the order their logs replay (parents before children).
    std::vector<std::string> layerOrder;
};

// Everything a game save ('S') holds.
struct GameRecord {
    RunnerSaveState runner;
    std::int32_t autosaveMode = 0;
    // The message layers: their pages, fonts, tweens, glyphs, icons and the
    // settings they share.
    CMessageDisplay::SavedState messages;
    SaveLogs logs;
    // Tag 31, the backlog's record: written when set; read only into a
    // record set beforehand, which is dropped when the save has none.
    std::shared_ptr<ISerializable> backlog;
};

// "saveg.dat" ('G'): the blocks already read per scenario and the "g."
// variables; "system.dat" ('X'): the "s." variables.
struct GlobalRecord {
    std::map<std::string, std::set<std::int32_t>> alreadyRead;
    std::map<std::string, std::string> variables;
};
struct SystemRecord {
    std::map<std::string, std::string> variables;
};

void writeGameRecord(CSerializer& out, const GameRecord& record);
void readGameRecord(CSerializer& in, GameRecord& record);
void writeGlobalRecord(CSerializer& out, const GlobalRecord& record);
void readGlobalRecord(CSerializer& in, GlobalRecord& record);
void writeSystemRecord(CSerializer& out, const SystemRecord& record);
void readSystemRecord(CSerializer& in, SystemRecord& record);

// A save is data from anywhere (players share them): before a load runs
// anything from it, every scenario name must be relative without "..", and
// every block it would run, replay or queue must be a tag a save may hold
// (`isBuiltinTag` tells game macros, which are allowed, from engine tags).
// False when the record is sound; otherwise `error` names the fault.
bool checkGameRecord(const GameRecord& record, const std::function<bool(std::string_view)>& isBuiltinTag,
                     std::string& error);

}  // namespace selvane
