#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "script/CScriptBlock.h"
#include "script/RunnerSubsystems.h"
#include "sound/CSoundDevice.h"
#include "sound/CSoundManager.h"
#include "sound/ISoundTagHost.h"

namespace selvane {

class CFileFactory;
class CTweenRegistry;

// The engine's sound: the music manager with its current and previous
// (fading out) handles, the effect manager with its map from effect ids to
// handles, the sound tags, and what a save remembers of them (the looping
// music tag and the looping effect tags, executed again after a load with the
// replay flag). The runner reaches it as its IRunnerSound.
class CSelvaneSound final : public IRunnerSound {
public:
    using TagHandler = void (CSelvaneSound::*)(const CScriptBlock& block, bool replay);
    // Called with the effect id when an effect reaches its end by itself
    // (not when stopped by a tag), after every player of the frame has been
    // updated.
    using FinishHandler = std::function<void(const std::string& id)>;

    CSelvaneSound(std::shared_ptr<CSoundDevice> device, std::shared_ptr<CFileFactory> files, CTweenRegistry& tweens,
                  ISoundTagHost& host);
    ~CSelvaneSound() override;

    // Every sound tag with its handler, for the runner's tag table.
    static const std::vector<std::pair<std::string_view, TagHandler>>& handlers();
    void runTag(TagHandler handler, const CScriptBlock& block, bool replay) { (this->*handler)(block, replay); }

    // --- the runner's view ---
    void reset() override;
    void update(std::uint32_t now) override;
    void setVolumes(int music, int effects) override;
    const std::vector<std::string>& channelNames() override;
    void setChannelGain(std::string_view channel, int gain) override;
    bool isChannelKnown(std::string_view channel) override;
    bool isChannelPlaying(std::string_view channel) override;
    std::uint32_t channelRemaining(std::string_view channel) override;
    bool autoModeVoicesStopped() override;
    void setAvoid(bool paused) override;
    void setSoundFinishHandler(std::function<void(const std::string& id)> handler) override {
        m_onFinish = std::move(handler);
    }
    bool reportInfo(const std::string* id, const std::string& name, CSelvaneVariables& variables) override;

    // --- what a save keeps ---
    bool hasRememberedMusic() const { return m_musicRemembered; }
    const CScriptBlock& rememberedMusic() const { return m_musicTag; }
    // An empty block stands for an id with nothing to restart.
    const std::map<std::string, CScriptBlock>& rememberedEffects() const { return m_effectTags; }
    void setRemembered(bool musicPresent, CScriptBlock music, std::map<std::string, CScriptBlock> effects);
    // Executes the remembered tags with the replay flag (after a load).
    void replayRemembered();

    CSoundManager& music() { return *m_music; }
    CSoundManager& effects() { return *m_effects; }
    int currentMusic() const { return m_currentMusic; }
    int previousMusic() const { return m_previousMusic; }
    const std::map<std::string, int>& effectIds() const { return m_effectIds; }

    // The tags.
    void splay(const CScriptBlock& block, bool replay);
    void sstop(const CScriptBlock& block, bool replay);
    void sxfade(const CScriptBlock& block, bool replay);
    void sfade(const CScriptBlock& block, bool replay);
    void span(const CScriptBlock& block, bool replay);
    void seplay(const CScriptBlock& block, bool replay);
    void sestop(const CScriptBlock& block, bool replay);
    void sefade(const CScriptBlock& block, bool replay);
    void sepan(const CScriptBlock& block, bool replay);
    void voice(const CScriptBlock& block, bool replay);
    void endVoice(const CScriptBlock& block, bool replay);

private:
    // Opens the tag's file in `manager` and applies gain and pan; 0 (with
    // the error reported) when it cannot be opened.
    int openFor(CSoundManager& manager, const CScriptBlock& block);
    void rememberMusic(const CScriptBlock& block, bool loop);
    void copyIntoRemembered(CScriptBlock* remembered, const CScriptBlock& block, std::string_view attribute);
    int effectHandle(std::string_view id) const;
    void dropStoppedEffects();

    std::shared_ptr<CSoundDevice> m_device;
    ISoundTagHost& m_host;
    std::unique_ptr<CSoundManager> m_music;
    std::unique_ptr<CSoundManager> m_effects;
    int m_currentMusic = 0;
    int m_previousMusic = 0;
    std::map<std::string, int> m_effectIds;
    std::vector<std::string> m_channelNames;
    std::map<std::string, int> m_voiceIds;  // effects started by "voice"

    bool m_musicRemembered = false;
    CScriptBlock m_musicTag;
    std::map<std::string, CScriptBlock> m_effectTags;

    FinishHandler m_onFinish;
    std::vector<std::string> m_finished;  // ids whose effect ended this frame
};

}  // namespace selvane
