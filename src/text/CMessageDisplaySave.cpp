/*
 * Captures the message display's layers and settings into a SavedState and puts them back in three
 * stages. saveState copies every layer entry, including the page-start and pending halves of its
 * prohibit and indent slots, together with the current layer name, the layer stack, the default
 * font and the backlog settings. On restore, restoreSettings applies the global values first. Each
 * layer then goes through beginRestoreLayer, which selects it and makes it current, and later
 * endRestoreLayer, which works on that current entry around the replayed text. finishRestore runs
 * last: it puts back the remembered slots and the stack, and it reselects the saved current layer.
 */
#include "text/CMessageDisplay.h"

namespace selvane {

namespace {

// Indices into each entry's remembered array.
constexpr int kProhibit = static_cast<int>(ITextTagHost::RememberedSlot::Prohibit);
constexpr int kIndent = static_cast<int>(ITextTagHost::RememberedSlot::IndentOrWordParts);

}  // namespace

CMessageDisplay::SavedState CMessageDisplay::saveState() const {
    SavedState state;
    for (const auto& [name, entry] : m_layers) {
        SavedLayer& saved = state.layers[name];
        saved.layered = entry.layered;
        saved.record = entry.record;
        saved.pageStartFonts = entry.pageStartFonts;
        // Both halves of each slot are kept: the value at page start and the pending one.
        saved.prohibit = entry.remembered[kProhibit].pageStart;
        saved.pendingProhibit = entry.remembered[kProhibit].pending;
        saved.indent = entry.remembered[kIndent].pageStart;
        saved.pendingIndent = entry.remembered[kIndent].pending;
        saved.in = entry.in;
        saved.out = entry.out;
        saved.show = entry.show;
        saved.hide = entry.hide;
        saved.glyph = entry.glyph;
        saved.icon = entry.icon;
        saved.backlogLayer = entry.backlogLayer;
    }
    state.current = m_current;
    state.stack = m_stack;
    state.defaultFont = m_fonts.defaultFont();
    state.hideWindows = m_hideWindows;
    state.backlogIncludesFonts = m_backlogIncludesFonts;
    state.backlog = m_backlogSettings;
    return state;
}

void CMessageDisplay::restoreSettings(const SavedState& state) {
    m_fonts.defaultFont() = state.defaultFont;
    m_hideWindows = state.hideWindows;
    m_backlogIncludesFonts = state.backlogIncludesFonts;
    m_backlogSettings = state.backlog;
}

void CMessageDisplay::beginRestoreLayer(const std::string& name, const SavedLayer& saved) {
    // select takes the layered flag as attribute text, so the boolean is spelled out as "1" or
    // "0".
    const std::string layered = saved.layered ? "1" : "0";
    Entry& entry = select(name, &layered);
    // Whatever the layer showed before is dropped, so the record is rebuilt on an empty page.
    entry.layer->clearText();
    // The page is built over the fonts it began with: a window geometry a
    // `font` of an earlier page set is in them, not in the record.
    if (!saved.pageStartFonts.empty()) {
        entry.pageStartFonts = saved.pageStartFonts;
        m_fonts.stack(name) = saved.pageStartFonts;
        entry.layer->setProperty(saved.pageStartFonts.back());
    }
    entry.record = saved.record;
    entry.in = saved.in;
    entry.out = saved.out;
    entry.show = saved.show;
    entry.hide = saved.hide;
    entry.glyph = saved.glyph;
    entry.icon = saved.icon;
    entry.backlogLayer = saved.backlogLayer;
}

void CMessageDisplay::endRestoreLayer(const SavedLayer& saved) {
    Entry* entry = currentEntry();
    if (!entry) return;
    CTextLayer& layer = *entry->layer;
    // The replayed text stands revealed: the next reveal continues after it.
    layer.startReveal(TweenList{}, true);
    // The record is scanned from its end, so the later of scein and sceout wins. A trailing sceout
    // restarts the reveal with the layer's hide tweens and stops them. A later scein, or neither
    // tag, leaves the text standing revealed.
    for (auto tag = saved.record.rbegin(); tag != saved.record.rend(); ++tag) {
        if (tag->name == "scein") break;
        if (tag->name != "sceout") continue;
        layer.resetReveal();
        layer.startReveal(entry->hide, false);
        layer.stopTweens();
        break;
    }
}

void CMessageDisplay::finishRestore(const SavedState& state) {
    for (const auto& [name, saved] : state.layers) {
        const auto it = m_layers.find(name);
        if (it == m_layers.end()) continue;
        // Layers saved but absent now are skipped; their remembered slots are not recreated.
        Remembered* remembered = it->second.remembered;
        remembered[kProhibit] = Remembered{saved.pendingProhibit, saved.prohibit};
        remembered[kIndent] = Remembered{saved.pendingIndent, saved.indent};
    }
    m_stack = state.stack;
    // When the saved current layer no longer exists, the last layer made current during restore
    // stays current, and that name is the one published.
    if (m_layers.count(state.current)) select(state.current, nullptr);
    if (m_hooks.setString) m_hooks.setString("s.current_message_layer", m_current);
}

}  // namespace selvane
