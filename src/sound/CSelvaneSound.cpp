/*
 * Plays the engine's sound through two CSoundManagers, one for music and one for effects, which
 * share a player factory and a loader chain. update pumps the device, updates both managers, then
 * delivers the queued finish ids. The channel queries look effect ids up in m_effectIds, where an
 * unknown id gives handle 0. reset stops and purges every player and forgets the remembered tags.
 * setRemembered restores those tags from a save, and replayRemembered runs them again through the
 * tag table with the replay flag.
 */
#include "sound/CSelvaneSound.h"

#include "script/CSelvaneVariables.h"
#include "sound/CSoundPlayer.h"

namespace selvane {

CSelvaneSound::CSelvaneSound(std::shared_ptr<CSoundDevice> device, std::shared_ptr<CFileFactory> files,
                             CTweenRegistry& tweens, ISoundTagHost& host)
    : m_device(std::move(device)), m_host(host) {
    // One loader chain for both managers; the device opens with the first
    // player that needs it.
    auto loaders = CSoundLoaders::makeDefault(std::move(files));
    // Both managers get this one factory, so their players all use the same device.
    auto players = std::make_shared<CSoundPlayerFactory>(m_device);
    m_music = std::make_unique<CSoundManager>(players, loaders, tweens);
    m_effects = std::make_unique<CSoundManager>(players, loaders, tweens);
}

CSelvaneSound::~CSelvaneSound() = default;

void CSelvaneSound::reset() {
    m_music->stop(m_currentMusic, 0);
    m_music->stop(m_previousMusic, 0);
    for (const auto& effect : m_effectIds) m_effects->stop(effect.second, 0);
    m_music->purge();
    m_effects->purge();
    m_currentMusic = m_previousMusic = 0;
    m_effectIds.clear();
    m_voiceIds.clear();
    m_finished.clear();
    m_musicRemembered = false;
    m_musicTag = CScriptBlock();
    m_effectTags.clear();
}

void CSelvaneSound::update(std::uint32_t now) {
    m_device->pump(now);
    m_music->update();
    m_effects->update();
    // Finish handlers run once every player has been updated, so that what
    // they start or stop cannot disturb this frame's refills.
    if (m_finished.empty()) return;
    // Swapping empties m_finished before any handler runs, so ids added by a handler's own actions
    // go into the next frame's list instead of the one being walked.
    std::vector<std::string> finished;
    finished.swap(m_finished);
    if (m_onFinish)
        for (const std::string& id : finished) m_onFinish(id);
}

void CSelvaneSound::setVolumes(int music, int effects) {
    m_music->setMasterVolume(music);
    m_effects->setMasterVolume(effects);
}

void CSelvaneSound::dropStoppedEffects() {
    // A state of 0 means the effect no longer plays, so its id is erased and stops counting as a
    // channel; erase returns the next iterator to continue with.
    for (auto it = m_effectIds.begin(); it != m_effectIds.end();) {
        if (m_effects->getState(it->second) == 0) it = m_effectIds.erase(it);
        else ++it;
    }
}

const std::vector<std::string>& CSelvaneSound::channelNames() {
    dropStoppedEffects();
    m_channelNames.clear();
    for (const auto& effect : m_effectIds) m_channelNames.push_back(effect.first);
    return m_channelNames;
}

void CSelvaneSound::setChannelGain(std::string_view channel, int gain) {
    const int handle = effectHandle(channel);
    // The gain is set only when it differs, so repeating the same value each frame starts no new
    // change; an unknown channel (handle 0) is skipped.
    if (handle != 0 && m_effects->getGainOf(handle, CSoundManager::kSystemKey) != gain)
        m_effects->setGain(handle, CSoundManager::kSystemKey, gain, 0);
}

int CSelvaneSound::effectHandle(std::string_view id) const {
    const auto it = m_effectIds.find(std::string(id));
    return it == m_effectIds.end() ? 0 : it->second;
}

bool CSelvaneSound::isChannelKnown(std::string_view channel) {
    return m_effectIds.count(std::string(channel)) != 0;
}

bool CSelvaneSound::isChannelPlaying(std::string_view channel) {
    return m_effects->getState(effectHandle(channel)) != 0;
}

std::uint32_t CSelvaneSound::channelRemaining(std::string_view channel) {
    // A null player, or one that is not a CSoundPlayer, answers 0.
    const auto* player = dynamic_cast<const CSoundPlayer*>(m_effects->player(effectHandle(channel)));
    if (!player || player->getState() == 0) return 0;
    const std::uint32_t duration = player->durationMs();
    const std::uint32_t elapsed = m_device->now() - player->getStartTime();
    // Zero duration is tested before the modulo, so it never divides by zero. Example: a 3000 ms
    // loop 7000 ms after its start has 3000 - 7000 % 3000 = 2000 ms left; a one-shot past its
    // duration gives 0.
    if (duration == 0) return 0;
    // A loop has what is left of its current pass.
    if (player->getState() == 2) return duration - elapsed % duration;
    return elapsed < duration ? duration - elapsed : 0;
}

bool CSelvaneSound::autoModeVoicesStopped() {
    // Erases each stopped voice in id order and returns false at the first one still playing,
    // leaving it and later ids for the next call.
    for (auto it = m_voiceIds.begin(); it != m_voiceIds.end();) {
        if (m_effects->getState(it->second) != 0) return false;
        it = m_voiceIds.erase(it);
    }
    return true;
}

void CSelvaneSound::setAvoid(bool paused) {
    m_music->setMute(paused);
    m_effects->setMute(paused);
}

bool CSelvaneSound::reportInfo(const std::string* id, const std::string& name, CSelvaneVariables& variables) {
    // ".playing" is the player's state: 1 playing once, 2 looping.
    const auto report = [&](const std::string& prefix, int handle) {
        variables.setInt(prefix + ".playing", m_effects->getState(handle));
        variables.setInt(prefix + ".gain", m_effects->getGain(handle));
        variables.setInt(prefix + ".pan", m_effects->getPan(handle));
    };
    if (id) {
        const auto it = m_effectIds.find(*id);
        // An unknown id gets only ".playing" = 0, with no gain or pan written.
        if (it == m_effectIds.end()) variables.setInt(name + ".playing", 0);
        else report(name, it->second);
        return false;
    }
    variables.setInt(name + ".playing", m_music->getState(m_currentMusic));
    variables.setInt(name + ".gain", m_music->getGain(m_currentMusic));
    variables.setInt(name + ".pan", m_music->getPan(m_currentMusic));
    variables.setInt(name + ".size", static_cast<int>(m_effectIds.size()));
    // Effects are numbered in the map's id order, so "name.0" is the smallest id, not the first
    // one started.
    int index = 0;
    for (const auto& effect : m_effectIds) {
        const std::string prefix = name + "." + std::to_string(index++);
        variables.setString(prefix + ".id", effect.first);
        report(prefix, effect.second);
    }
    return false;
}

void CSelvaneSound::setRemembered(bool musicPresent, CScriptBlock music, std::map<std::string, CScriptBlock> effects) {
    m_musicRemembered = musicPresent;
    m_musicTag = std::move(music);
    m_effectTags = std::move(effects);
}

void CSelvaneSound::replayRemembered() {
    // Looks the tag's name up in handlers() and runs each match with replay set.
    const auto run = [this](const CScriptBlock& tag) {
        for (const auto& entry : handlers())
            if (entry.first == tag.name()) runTag(entry.second, tag, true);
    };
    // A copy of m_musicTag is passed, so a handler that rewrites the remembered music still reads
    // the block it was started with.
    if (m_musicRemembered) run(CScriptBlock(m_musicTag));
    const auto effects = m_effectTags;  // the tags may not change it, but stay safe
    for (const auto& effect : effects)
        if (!effect.second.name().empty()) run(effect.second);
}

}  // namespace selvane
