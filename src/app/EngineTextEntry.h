#pragma once

#include <functional>
#include <memory>
#include <string>

#include "script/RunnerSubsystems.h"

namespace selvane {

class CDisplayManager;
class CIme;
class CMainWindow;
class CMessageDisplay;
class CScriptBlock;
class CSelvane;
class CTextField;
class CTextFieldLayer;
class IGlyphSource;
struct PlatformEvent;

// The ime tag of a running game: the text field over the game picture and
// the in-game entry drawn into the current message layer, fed by the
// window's text input (the desktop's input method, or scripted text), and
// the runner's wait for them. While an entry is open it has the keyboard:
// the runner's roles read no keys, and the window's text input is on.
class EngineTextEntry final : public IRunnerTextEntry {
public:
    using GlyphSourceFactory = std::function<std::shared_ptr<IGlyphSource>()>;

    EngineTextEntry(CMainWindow& window, std::shared_ptr<CDisplayManager> display,
                    std::shared_ptr<CMessageDisplay> messages, GlyphSourceFactory glyphs);
    ~EngineTextEntry() override;
    EngineTextEntry(const EngineTextEntry&) = delete;
    EngineTextEntry& operator=(const EngineTextEntry&) = delete;

    // Registers the ime tag with the engine that holds this service as its
    // text-entry subsystem.
    void attach(CSelvane& engine);
    void reset() override;

    // The block's ime tag (for the tag table and tests).
    void imeTag(const CScriptBlock& block);
    bool isOpen() const;

private:
    class FieldView;
    class MessageCanvas;

    bool onEvent(const PlatformEvent& event);
    void openEntry();
    void finishEntry();
    void closeEntries();
    void placeCandidates();

    CMainWindow& m_window;
    std::shared_ptr<CDisplayManager> m_display;
    std::shared_ptr<CMessageDisplay> m_messages;
    GlyphSourceFactory m_glyphs;
    CSelvane* m_engine = nullptr;
    std::shared_ptr<CTextField> m_field;
    std::shared_ptr<FieldView> m_fieldView;
    std::shared_ptr<CIme> m_ime;
    bool m_waiting = false;
};

// The game's entry service: field text in the game's font files or
// installed families, drawn by the display's renderer.
std::shared_ptr<EngineTextEntry> makeEngineTextEntry(CMainWindow& window, std::shared_ptr<CDisplayManager> display,
                                                     std::shared_ptr<CMessageDisplay> messages);

}  // namespace selvane
