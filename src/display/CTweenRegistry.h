#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "display/ITween.h"

namespace selvane {

// Every running tween, advanced once per frame by the engine core. Tweens
// registered while the registry is being advanced (by a completion action)
// wait in a pending map and join after the advance; tweens stopped or
// finished meanwhile are only marked and leave in the advance loop, so no
// tween is ever destroyed while one of its own calls is on the stack.
class CTweenRegistry {
public:
    // The process-wide registry the tags use.
    static CTweenRegistry& instance();

    // Ids count up from 0.
    int add(std::unique_ptr<ITween> tween);
    void advance(std::uint32_t now);
    // False when the id is unknown (already finished and removed).
    bool stop(int id);
    bool finish(int id);
    bool contains(int id) const;
    ITween* find(int id) const;
    std::size_t size() const { return m_tweens.size() + m_pending.size(); }
    bool isAdvancing() const { return m_advancing; }
    // True while a tween that will end on its own is still running.
    bool hasRunningFiniteTweens() const;
    // Stops and drops everything (engine reset).
    void clear();

private:
    using Map = std::map<int, std::unique_ptr<ITween>>;
    template <class Action> bool end(int id, Action action);

    Map m_tweens;
    Map m_pending;
    int m_nextId = 0;
    bool m_advancing = false;
};

}  // namespace selvane
