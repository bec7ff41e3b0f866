/*
 * Serves the ime tag of a running game. With type "field" it opens a CTextField, drawn by
 * FieldView as a display UI element; any other type opens a CIme that writes into the current
 * message layer through MessageCanvas. A window hook sends platform events to the open entry.
 * openEntry takes the keyboard, starts platform text input at the caret and puts the runner into a
 * timed wait. Enter calls finishEntry, which hands the keyboard back, stops text input, leaves the
 * wait and frees the finished entry on a queued callback. Text changes are converted to the engine
 * encoding and stored in the varname variable. attach must come first: until then events pass
 * through untouched.
 */
#include "app/EngineTextEntry.h"

#include <cmath>
#include <cstdlib>

#include "app/CMainWindow.h"
#include "display/CDisplayManager.h"
#include "files/CSelvanePackFile.h"
#include "files/CharacterSet.h"
#include "input/CIme.h"
#include "input/CTextField.h"
#include "script/CSelvane.h"
#include "script/EngineMessage.h"
#include "text/CFontRendererGlyphSource.h"
#include "text/CMessageDisplay.h"
#include "text/CTextFieldLayer.h"

namespace selvane {

namespace {

// Key codes looked up in the device state to build the entry's modifiers.
constexpr int kKeyControl = 17;
constexpr int kKeyMenu = 18;
// The display elements draw in id order; the field comes after the sliders.
constexpr const char* kFieldElement = "\x7f" "textfield";

// Game pixels to window client pixels with the display's layout.
PlatformRect clientRect(const CDisplayManager* display, float x, float y, float width, float height) {
    // With no display the mapping is the identity. Example: scale 2 and offset (10, 20) map game
    // (5, 5, 100, 30) to client (20, 30, 200, 60), and static_cast truncates any fraction.
    const float s = display ? display->getScale() : 1.0f;
    const float ox = display ? display->getOffsetX() : 0.0f;
    const float oy = display ? display->getOffsetY() : 0.0f;
    return {static_cast<int>(x * s + ox), static_cast<int>(y * s + oy), static_cast<int>(width * s),
            static_cast<int>(height * s)};
}

}  // namespace

// The field's box in the display manager's elements. The field speaks in
// client pixels; the box lives in game pixels, so it follows every later
// re-layout of the display by itself.
class EngineTextEntry::FieldView final : public ITextFieldView {
public:
    FieldView(std::shared_ptr<CDisplayManager> display, std::shared_ptr<IGlyphSource> glyphs, TextEncoding encoding)
        : m_display(std::move(display)), m_glyphs(std::move(glyphs)), m_encoding(encoding) {}
    ~FieldView() override { remove(); }

    // Returns true when the field cannot be shown: no display, no renderer, an empty box, or a box
    // the layer refuses.
    bool place(int x, int y, int width, int height) override {
        if (!m_display || !m_display->getRenderer() || width <= 0 || height <= 0) return true;
        if (!m_layer) m_layer = std::make_shared<CTextFieldLayer>(m_glyphs, m_display->getRenderer());
        // A scale of zero or less is treated as 1. Example: client (20, 30, 200, 60) at scale 2
        // and offset (10, 20) gives the game box (5, 5, 100, 30).
        const float s = m_display->getScale() > 0 ? m_display->getScale() : 1.0f;
        if (!m_layer->setBox((static_cast<float>(x) - m_display->getOffsetX()) / s,
                             (static_cast<float>(y) - m_display->getOffsetY()) / s, static_cast<float>(width) / s,
                             static_cast<float>(height) / s))
            return true;
        // Registered under one fixed id, so a new field replaces the old one's element.
        m_display->setUiElement(kFieldElement, m_layer);
        return false;
    }
    void show(const CLineEditor& line) override {
        if (!m_layer) return;
        const std::string_view text = line.text();
        // The line splits at the caret, with the composition drawn between the text before and
        // after it.
        m_layer->setLine(utf8ToEngine(text.substr(0, line.caret()), m_encoding),
                         utf8ToEngine(line.composition(), m_encoding), utf8ToEngine(text.substr(line.caret()), m_encoding));
    }
    PlatformRect caretRect() const override {
        if (!m_layer) return {};
        // The caret is one game pixel wide and as tall as the box, converted to client pixels for
        // the input method.
        return clientRect(m_display.get(), m_layer->caretX(), m_layer->caretY(), 1, m_layer->boxHeight());
    }
    void remove() {
        // Only a view that placed a layer unregisters it; removing twice is harmless.
        if (m_layer && m_display) m_display->setUiElement(kFieldElement, nullptr);
        m_layer.reset();
    }

private:
    std::shared_ptr<CDisplayManager> m_display;
    std::shared_ptr<IGlyphSource> m_glyphs;
    TextEncoding m_encoding;
    std::shared_ptr<CTextFieldLayer> m_layer;
};

// The current message layer's text, found by name at every redraw so that
// a layer deleted meanwhile is never touched.
class EngineTextEntry::MessageCanvas final : public ITextEntryCanvas {
public:
    MessageCanvas(std::shared_ptr<CMessageDisplay> messages, std::string layer, TextEncoding encoding,
                  const CDisplayManager* display)
        : m_messages(std::move(messages)), m_layer(std::move(layer)), m_encoding(encoding), m_display(display) {}

    void clear() override {
        if (CTextLayer* layer = find()) layer->clearText();
    }
    void add(std::string_view utf8, bool underline) override {
        CTextLayer* layer = find();
        if (!layer || utf8.empty()) return;
        // Underline is turned on only for this text, and the layer's plain property is restored
        // afterwards.
        const CFontProperty plain = layer->property();
        if (underline) {
            CFontProperty underlined = plain;
            underlined.style |= TextStyleUnderline;
            layer->setProperty(underlined);
        }
        layer->addText(utf8ToEngine(utf8, m_encoding));
        if (underline) layer->setProperty(plain);
        // Shown at once: the entry is no message to reveal.
        layer->startReveal({}, true);
    }
    PlatformRect caretRect() const override {
        CTextLayer* layer = find();
        if (!layer) return {};
        float x = 0, y = 0;
        // The rectangle starts at glyph 0 mapped through the layer's world matrix, and its height
        // is the font size times the display scale.
        layer->glyphPoint(0, x, y);
        const float size = static_cast<float>(layer->property().size);
        const float s = m_display ? m_display->getScale() : 1.0f;
        const auto at = layer->getWorldMatrix().apply(x, y);
        return {static_cast<int>(at.x()), static_cast<int>(at.y()), 1, static_cast<int>(size * s)};
    }

private:
    // A name lookup on every call; it yields null once the layer is gone.
    CTextLayer* find() const { return m_messages->findTextLayer(m_layer); }

    std::shared_ptr<CMessageDisplay> m_messages;
    std::string m_layer;
    TextEncoding m_encoding;
    const CDisplayManager* m_display;
};

EngineTextEntry::EngineTextEntry(CMainWindow& window, std::shared_ptr<CDisplayManager> display,
                                 std::shared_ptr<CMessageDisplay> messages, GlyphSourceFactory glyphs)
    : m_window(window), m_display(std::move(display)), m_messages(std::move(messages)), m_glyphs(std::move(glyphs)) {
    // The hook is keyed by this, so the destructor can remove it; its return value is onEvent's.
    m_window.addHook(this, [this](CWindow&, const PlatformEvent& event) { return onEvent(event); });
}

EngineTextEntry::~EngineTextEntry() {
    m_window.removeHook(this);
    // Also removes the field's element from the display.
    closeEntries();
}

void EngineTextEntry::attach(CSelvane& engine) {
    m_engine = &engine;
    // The replay flag is ignored.
    engine.registerTag("ime", [this](const CScriptBlock& block, bool) { imeTag(block); });
}

bool EngineTextEntry::isOpen() const {
    // A finished field or an inactive ime does not count as open.
    return (m_field && !m_field->isFinished()) || (m_ime && m_ime->isActive());
}

void EngineTextEntry::imeTag(const CScriptBlock& block) {
    if (!m_engine) return;
    CSelvane& engine = *m_engine;
    const TextEncoding encoding = engine.encoding();
    // The default text comes in the engine's encoding and is converted to UTF-8 for the entry.
    const std::string initial = engineToUtf8(block.get("default"), encoding);
    const std::string name = block.get("varname");
    // Each change is written to varname in the engine's encoding; with no varname nothing is
    // stored.
    auto onChange = [&engine, name, encoding](const std::string& utf8) {
        if (!name.empty()) engine.variables().setString(name, utf8ToEngine(utf8, encoding));
    };
    auto onEnter = [this] { finishEntry(); };
    if (block.get("type") == "field") {
        // atoi reads a missing or non-numeric value as 0. A zero width or height makes place fail,
        // so the tag logs and goes on.
        const int left = std::atoi(block.get("left").c_str()), top = std::atoi(block.get("top").c_str());
        const int width = std::atoi(block.get("width").c_str()), height = std::atoi(block.get("height").c_str());
        // The old field's element leaves the display before its view is replaced.
        if (m_fieldView) m_fieldView->remove();
        // Each field gets a fresh glyph source, or none when no factory was given.
        m_fieldView = std::make_shared<FieldView>(m_display, m_glyphs ? m_glyphs() : nullptr, encoding);
        m_field = std::make_shared<CTextField>(m_fieldView);
        m_field->setClipboard([this] { return m_window.platform().clipboardText(); });
        const PlatformRect at = clientRect(m_display.get(), float(left), float(top), float(width), float(height));
        if (m_field->place(at.x, at.y, at.width, at.height, initial, engine.now())) {
            // Enter could never end a field that is not there: the script
            // goes on at once instead of waiting for ever.
            engine.log(1, "%s", engineMessage("ime: テキストフィールドを作成できないため、入力を待たずに続けます。", encoding));
            m_field.reset();
            m_fieldView.reset();
            return;
        }
        m_field->setOnChange(onChange);
        m_field->setOnEnter(onEnter);
    } else {
        m_ime = std::make_shared<CIme>();
        // The new ime replaces any earlier one, and it is reset again when there is no message
        // layer.
        if (!m_messages || !m_messages->currentTextLayer()) {
            // Without a message layer nothing could show the entry or end it.
            engine.log(1, "%s", engineMessage("ime: メッセージレイヤーがないため、入力を待たずに続けます。", encoding));
            m_ime.reset();
            return;
        }
        // The canvas keeps the layer's name as it stood when the tag ran.
        m_ime->start(std::make_shared<MessageCanvas>(m_messages, m_messages->currentLayerName(), encoding, m_display.get()),
                     initial);
        m_ime->setOnChange(onChange);
        m_ime->setOnEnter(onEnter);
    }
    openEntry();
}

void EngineTextEntry::openEntry() {
    CSelvane& engine = *m_engine;
    // The keyboard is taken even during a load, but no wait begins then and m_waiting stays false.
    engine.input().setKeyboardTaken(true);
    placeCandidates();
    if (engine.mode() == CSelvane::kLoading) return;
    engine.setModeDirectly(CSelvane::kTimedWait);
    engine.subsystems().touch->setUseTouchHold(false);
    // Marks the wait as this service's own, so finishEntry leaves only a wait it began.
    m_waiting = true;
}

void EngineTextEntry::placeCandidates() {
    // An open field takes precedence over an active ime.
    const CTextEntry* entry = m_field && !m_field->isFinished() ? static_cast<const CTextEntry*>(m_field.get())
                              : m_ime && m_ime->isActive()   ? static_cast<const CTextEntry*>(m_ime.get())
                                                             : nullptr;
    // Text input starts at the caret rectangle, so candidate windows appear next to the caret.
    if (entry) m_window.platform().startTextInput(entry->caretRect());
}

bool EngineTextEntry::onEvent(const PlatformEvent& event) {
    // Before attach, every event passes through.
    if (!m_engine) return true;
    // Copies: Enter may queue the entry's removal.
    CTextEntry* entry = nullptr;
    const std::shared_ptr<CTextField> field = m_field;
    const std::shared_ptr<CIme> ime = m_ime;
    if (field && !field->isFinished()) entry = field.get();
    else if (ime && ime->isActive()) entry = ime.get();
    if (!entry) return true;
    const DeviceState& devices = m_window.platform().devices();
    const EntryModifiers modifiers{devices.isKeyDown(kKeyControl), devices.isKeyDown(kKeyMenu)};
    // The entry's answer becomes the hook's return value.
    const bool pass = entry->handleEvent(event, m_engine->now(), modifiers);
    // After each event the candidate position follows the caret, unless that event finished the
    // entry.
    if (!entry->isFinished()) placeCandidates();
    return pass;
}

void EngineTextEntry::finishEntry() {
    CSelvane& engine = *m_engine;
    engine.input().setKeyboardTaken(false);
    m_window.platform().stopTextInput();
    // Not inside the entry's own event handling: next frame.
    engine.queueCallback([this] {
        // Only finished entries are freed, so an entry opened by a later ime tag before this
        // callback runs is kept.
        if (m_field && m_field->isFinished()) {
            m_field.reset();
            if (m_fieldView) m_fieldView->remove();
            m_fieldView.reset();
        }
        if (m_ime && m_ime->isFinished()) m_ime.reset();
    });
    // The wait is left only when this service began it and the runner is still in the timed wait.
    if (m_waiting && engine.mode() == CSelvane::kTimedWait) engine.leaveMode();
    m_waiting = false;
}

void EngineTextEntry::closeEntries() {
    m_field.reset();
    if (m_fieldView) m_fieldView->remove();
    m_fieldView.reset();
    m_ime.reset();
    m_waiting = false;
}

void EngineTextEntry::reset() {
    // Open state is read before closing, since only an open entry held the keyboard and text
    // input.
    const bool open = isOpen();
    closeEntries();
    if (!open || !m_engine) return;
    m_engine->input().setKeyboardTaken(false);
    m_window.platform().stopTextInput();
}

std::shared_ptr<EngineTextEntry> makeEngineTextEntry(CMainWindow& window, std::shared_ptr<CDisplayManager> display,
                                                     std::shared_ptr<CMessageDisplay> messages) {
    std::shared_ptr<IGraphicsRenderer> renderer = display ? display->getRenderer() : nullptr;
    // Every glyph source gets its own pack-file factory and shares the display's renderer.
    auto glyphs = [renderer] { return makeGameGlyphSource(std::make_shared<CSelvanePackFileFactory>(), renderer); };
    return std::make_shared<EngineTextEntry>(window, std::move(display), std::move(messages), glyphs);
}

}  // namespace selvane
