#pragma once

#include <functional>
#include <memory>

namespace selvane {

class CScriptBlock;
class CSelvane;
class CSelvaneSound;
class CSoundDevice;
struct EngineSoundHost;
struct TextTag;

// The sound of a running game: music, effects and voices through the audio
// device, which opens only when the game first plays a sound (headless runs
// get the null device that moves with the engine clock).
struct EngineSound {
    std::shared_ptr<EngineSoundHost> host;
    std::shared_ptr<CSelvaneSound> sound;
    // The device the sound plays on (the full-window video's sound joins it).
    std::shared_ptr<CSoundDevice> device;
};

// Made before the engine (it is one of the engine's subsystems); connect it
// once the engine exists, which registers the sound tags in its tag table.
EngineSound makeEngineSound(bool headless);
void connectEngineSound(EngineSound& sound, CSelvane& engine);
// voice and /voice are recorded in the current message layer's page, which
// the backlog replays.
void recordVoiceTagsIn(EngineSound& sound, std::function<void(const CScriptBlock& block)> record);
// Plays a voice tag of a backlog page again on the effect channels. Pages
// come back from saves, so a file name that leaves the game folder is not
// opened.
std::function<void(const TextTag& voice)> backlogVoicePlayer(EngineSound& sound);

}  // namespace selvane
