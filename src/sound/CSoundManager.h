#pragma once

#include <map>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "sound/CSoundLoaders.h"
#include "sound/ISoundPlayer.h"

namespace selvane {

class CTweenRegistry;

// A channel group (the music, or the effects and voices): opens sounds by
// name under handles that are never reused, and sets each player's volume
// from the master volume times every keyed gain. Fades and pans are linear
// tweens in the engine's tween table.
class CSoundManager {
public:
    // Gain keys: the fade, the script's gain, the per-id system gain; the pan
    // has a tween key of its own.
    enum Key : int { kPanKey = -2, kFadeKey = -1, kScriptKey = 0, kSystemKey = 1 };

    CSoundManager(std::shared_ptr<ISoundPlayerFactory> players, std::shared_ptr<CSoundLoaders> loaders,
                  CTweenRegistry& tweens);
    ~CSoundManager();
    CSoundManager(const CSoundManager&) = delete;
    CSoundManager& operator=(const CSoundManager&) = delete;

    // 0 when the name cannot be decoded or the device not opened.
    int openSound(std::string_view name, int bufferMs);
    // True on failure (also for a handle that names no sound).
    bool play(int handle, int fadeInMs, bool loop);
    void stop(int handle, int fadeOutMs);
    void setGain(int handle, int key, int gain, int ms);
    void setPan(int handle, int pan, int ms);
    int getState(int handle) const;
    // Gain under key 0 (1000 when never set), −1 when the handle names no
    // sound; getGainOf reads any key.
    int getGain(int handle) const { return getGainOf(handle, kScriptKey); }
    int getGainOf(int handle, int key) const;
    int getPan(int handle) const;
    void setMasterVolume(int volume);
    int getMasterVolume() const { return m_masterVolume; }
    void setMute(bool muted);
    void setOnFinish(int handle, ISoundPlayer::Callback callback);
    void clearOnFinish(int handle);
    bool contains(int handle) const { return m_objects.count(handle) != 0; }
    ISoundPlayer* player(int handle) const;

    // Every player's refill, once per frame.
    void update();
    // Drops every object whose player has stopped.
    void purge();

private:
    struct CSoundObject {
        std::shared_ptr<ISoundPlayer> player;
        std::map<int, int> gains;
        std::map<int, int> tweens;
    };

    CSoundObject* find(int handle) const;
    void recompute(CSoundObject& object) const;
    void cancelTween(CSoundObject& object, int key);
    void erase(int handle);
    // A linear tween of a gain key (or the pan) from → to over ms; a fade-out
    // stops the player at its end.
    void startTween(int handle, CSoundObject& object, int key, int from, int to, int ms, bool stopAtEnd);

    std::shared_ptr<ISoundPlayerFactory> m_players;
    std::shared_ptr<CSoundLoaders> m_loaders;
    CTweenRegistry& m_tweens;
    std::unordered_map<int, std::unique_ptr<CSoundObject>> m_objects;
    int m_nextHandle = 1;
    int m_masterVolume = 1000;
    bool m_muted = false;
};

}  // namespace selvane
