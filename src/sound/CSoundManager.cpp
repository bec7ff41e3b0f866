/*
 * Keeps one table of sound objects per manager, each holding a player, its keyed gains and the ids
 * of the tweens running on it. openSound decodes through the loader chain, opens a player from the
 * factory and stores it under the next handle; every other call looks the handle up and does
 * nothing for an unknown one. Volume changes, fades and mute all end in recompute, which sets the
 * player's volume from the master volume and the gains. A process-wide set of live managers lets
 * any openSound first purge stopped sounds everywhere.
 */
#include "sound/CSoundManager.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "display/CTweenRegistry.h"
#include "display/TTween.h"

namespace selvane {

namespace {

// Opening a sound purges the stopped sounds of every manager.
std::set<CSoundManager*>& managers() {
    // A function-local static, so the set exists before any manager registers; it holds raw
    // pointers, so each manager erases itself in its destructor.
    static std::set<CSoundManager*> all;
    return all;
}

}  // namespace

CSoundManager::CSoundManager(std::shared_ptr<ISoundPlayerFactory> players, std::shared_ptr<CSoundLoaders> loaders,
                             CTweenRegistry& tweens)
    : m_players(std::move(players)), m_loaders(std::move(loaders)), m_tweens(tweens) {
    managers().insert(this);
}

CSoundManager::~CSoundManager() {
    managers().erase(this);
    // Handles are copied first because erase removes map entries, which would invalidate the
    // loop's iterators.
    std::vector<int> handles;
    for (const auto& entry : m_objects) handles.push_back(entry.first);
    for (int handle : handles) erase(handle);
}

CSoundManager::CSoundObject* CSoundManager::find(int handle) const {
    const auto it = m_objects.find(handle);
    return it == m_objects.end() ? nullptr : it->second.get();
}

ISoundPlayer* CSoundManager::player(int handle) const {
    CSoundObject* object = find(handle);
    return object ? object->player.get() : nullptr;
}

void CSoundManager::erase(int handle) {
    const auto it = m_objects.find(handle);
    if (it == m_objects.end()) return;
    for (const auto& tween : it->second->tweens) m_tweens.stop(tween.second);
    m_objects.erase(it);
}

void CSoundManager::purge() {
    std::vector<int> stopped;
    // State 0 is the stopped state; stopped handles are collected first and erased afterwards so
    // the map is not changed while it is iterated.
    for (const auto& entry : m_objects)
        if (entry.second->player->getState() == 0) stopped.push_back(entry.first);
    for (int handle : stopped) erase(handle);
}

int CSoundManager::openSound(std::string_view name, int bufferMs) {
    // Purges this manager and every other one, so stopped sounds anywhere release their players
    // before a new one opens.
    for (CSoundManager* manager : managers()) manager->purge();
    std::shared_ptr<ISound> sound;
    // loadByName returns true on failure; a missing loader chain also gives handle 0, which is
    // never issued because handles start at 1.
    if (!m_loaders || m_loaders->loadByName(sound, name)) return 0;
    auto object = std::make_unique<CSoundObject>();
    object->player = m_players->create();
    // A player's open also returns true on failure; the decoded sound is then dropped with the
    // object, and no handle is used up.
    if (!object->player || object->player->open(std::move(sound), bufferMs)) return 0;
    const int handle = m_nextHandle++;
    m_objects.emplace(handle, std::move(object));
    return handle;
}

void CSoundManager::recompute(CSoundObject& object) const {
    // A sound opened or changed while muted stays silent too (a player
    // starts at full volume).
    if (m_muted) {
        object.player->setVolume(0);
        return;
    }
    float volume = static_cast<float>(m_masterVolume);
    // Each gain is in thousandths: master 800 with a fade gain of 500 and a script gain of 1000
    // gives 800·500/1000·1000/1000 = 400, then rounded to the nearest integer.
    for (const auto& gain : object.gains) volume = volume * static_cast<float>(gain.second) / 1000.0f;
    object.player->setVolume(static_cast<int>(std::floor(volume + 0.5f)));
}

void CSoundManager::cancelTween(CSoundObject& object, int key) {
    const auto it = object.tweens.find(key);
    if (it == object.tweens.end()) return;
    m_tweens.stop(it->second);
    object.tweens.erase(it);
}

void CSoundManager::startTween(int handle, CSoundObject& object, int key, int from, int to, int ms, bool stopAtEnd) {
    // The steps find the object by handle each time, so a tween that
    // outlives its sound does nothing.
    auto tween = std::make_unique<TTween<int>>(from, to, ms, [this, handle, key](int value) {
        CSoundObject* target = find(handle);
        if (!target) return;
        if (key == kPanKey) {
            target->player->setPan(value);
        } else {
            target->gains[key] = value;
            recompute(*target);
        }
    });
    tween->onFinish = [this, handle, key, stopAtEnd] {
        CSoundObject* target = find(handle);
        if (!target) return;
        target->tweens.erase(key);
        if (stopAtEnd) target->player->stop();
    };
    object.tweens[key] = m_tweens.add(std::move(tween));
}

bool CSoundManager::play(int handle, int fadeInMs, bool loop) {
    CSoundObject* object = find(handle);
    if (!object) return true;
    // A new play replaces any running fade; with a fade-in, the fade gain is set to 0 before
    // playback so the first samples are silent, and then tweens up to 1000.
    cancelTween(*object, kFadeKey);
    if (fadeInMs > 0) {
        object->gains[kFadeKey] = 0;
        recompute(*object);
        startTween(handle, *object, kFadeKey, 0, 1000, fadeInMs, false);
    } else {
        recompute(*object);
    }
    return object->player->play(loop);
}

void CSoundManager::stop(int handle, int fadeOutMs) {
    CSoundObject* object = find(handle);
    if (!object) return;
    cancelTween(*object, kFadeKey);
    // Without a fade, the handle is removed at once, along with its tweens.
    if (fadeOutMs <= 0) {
        erase(handle);
        return;
    }
    const auto gain = object->gains.find(kFadeKey);
    // A fade-out starts from the current fade gain, so stopping during a fade-in continues down
    // from where it was; an unset fade gain counts as 1000.
    const int from = gain == object->gains.end() ? 1000 : gain->second;
    startTween(handle, *object, kFadeKey, from, 0, fadeOutMs, true);
}

void CSoundManager::setGain(int handle, int key, int gain, int ms) {
    CSoundObject* object = find(handle);
    if (!object) return;
    cancelTween(*object, key);
    if (ms <= 0) {
        object->gains[key] = gain;
        recompute(*object);
        return;
    }
    const auto current = object->gains.find(key);
    startTween(handle, *object, key, current == object->gains.end() ? 1000 : current->second, gain, ms, false);
}

void CSoundManager::setPan(int handle, int pan, int ms) {
    CSoundObject* object = find(handle);
    if (!object) return;
    cancelTween(*object, kPanKey);
    if (ms <= 0) {
        object->player->setPan(pan);
        return;
    }
    startTween(handle, *object, kPanKey, object->player->getPan(), pan, ms, false);
}

int CSoundManager::getState(int handle) const {
    CSoundObject* object = find(handle);
    return object ? object->player->getState() : 0;
}

int CSoundManager::getGainOf(int handle, int key) const {
    CSoundObject* object = find(handle);
    if (!object) return -1;
    const auto it = object->gains.find(key);
    return it == object->gains.end() ? 1000 : it->second;
}

int CSoundManager::getPan(int handle) const {
    CSoundObject* object = find(handle);
    return object ? object->player->getPan() : 0;
}

void CSoundManager::setMasterVolume(int volume) {
    // An unchanged volume skips the recompute; while muted, only the stored value changes, and
    // unmuting applies it.
    if (volume == m_masterVolume) return;
    m_masterVolume = volume;
    if (m_muted) return;
    for (const auto& entry : m_objects) recompute(*entry.second);
}

void CSoundManager::setMute(bool muted) {
    // Unmuting recomputes every object from the master volume and the gains, because muting set
    // each player to 0 and kept no earlier volume.
    m_muted = muted;
    for (const auto& entry : m_objects) {
        if (muted) entry.second->player->setVolume(0);
        else recompute(*entry.second);
    }
}

void CSoundManager::setOnFinish(int handle, ISoundPlayer::Callback callback) {
    if (CSoundObject* object = find(handle)) object->player->setOnFinish(std::move(callback));
}

void CSoundManager::clearOnFinish(int handle) {
    if (CSoundObject* object = find(handle)) object->player->clearOnFinish();
}

void CSoundManager::update() {
    // A snapshot: an end callback may open or drop sounds.
    std::vector<std::shared_ptr<ISoundPlayer>> players;
    players.reserve(m_objects.size());
    // Copies the shared pointers, so a player stays alive through its own update even if its
    // callback erases its object.
    for (const auto& entry : m_objects) players.push_back(entry.second->player);
    for (const auto& player : players) player->update();
}

}  // namespace selvane
