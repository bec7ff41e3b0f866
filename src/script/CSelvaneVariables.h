#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "save/ISerializable.h"
#include "script/CCompute.h"

namespace selvane {

// The engine's variable store. Name spaces by prefix: "s." system variables
// kept by the engine, "g." global variables shared by every save slot (a
// change raises the global-changed flag so the system data gets written),
// "t." temporaries never saved, and everything else belongs to a save slot.
// Calls and macros push local frames; only the top frame is consulted before
// the main store, and writes always go to the main store.
//
// Saved (with a game save) as tag 1, the save-slot variables as a string map
// of their text forms, and tag 2, the local frames, oldest first, each in
// its own scope with the same layout.
class CSelvaneVariables : public CCompute, public ISerializable {
public:
    explicit CSelvaneVariables(TextEncoding encoding = textEncoding()) : CCompute(encoding) {}

    CVariant* find(std::string_view name) override;
    std::int32_t getInt(std::string_view name) override;
    std::string getString(std::string_view name) override;
    // Writing a value equal to the current one changes nothing (and so does
    // not raise the global-changed flag).
    bool setInt(std::string_view name, std::int32_t value) override;
    bool setString(std::string_view name, std::string_view value) override;
    // As CVariables::remove, except that the empty name spares "s." names.
    // Removing a "g." variable raises the global-changed flag, so the global
    // data written at the next click wait loses it too.
    void remove(std::string_view name) override;
    // Everything but "g." and "s." goes (before a game is loaded).
    virtual void clearForLoad();

    void pushFrame();
    void popFrame();
    // The top local frame, or nullptr when there is none.
    CSelvaneVariables* topFrame();
    std::size_t frameCount() const { return m_frames.size(); }
    const std::deque<std::unique_ptr<CSelvaneVariables>>& frames() const { return m_frames; }

    void serialize(CSerializer& serializer) const override;
    // clearForLoad(), then the saved variables as strings, then the saved
    // frames replace the local stack.
    void deserialize(CSerializer& serializer) override;

    bool globalChanged() const { return m_globalChanged; }
    void setGlobalChanged(bool changed) { m_globalChanged = changed; }

    // The variables a game save holds: every name outside "g.", "s." and "t.",
    // as text.
    std::map<std::string, std::string> saveSlotVariables() const;
    // Restores what saveSlotVariables() gave, after clearForLoad(), and
    // replaces the local frames.
    void restoreSaveSlot(const std::map<std::string, std::string>& variables,
                         std::deque<std::unique_ptr<CSelvaneVariables>> frames);

private:
    void noteWrite(std::string_view name);

    std::deque<std::unique_ptr<CSelvaneVariables>> m_frames;
    bool m_globalChanged = false;
};

}  // namespace selvane
