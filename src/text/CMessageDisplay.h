#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "script/RunnerSubsystems.h"
#include "text/CBackLog.h"
#include "text/CFontStacks.h"
#include "text/CLinkableTextLayer.h"
#include "text/CTextLayer.h"
#include "text/CTextTags.h"
#include "text/ITextTagHost.h"

namespace selvane {

class CDisplayManager;
class CTweenRegistry;
class IDisplayObject;

// The message layers: named text layers, one of them current, with what
// each remembers of its page (the tags since the last page clear, the font
// stack at the page's start, the remembered line-breaking tags), its text
// tweens and its click-wait glyph; the message tags; and what the runner's
// waits do with the text (reveal it, complete it, show the glyph, hide the
// windows). The runner's own services arrive through hooks, so the text
// subsystem stays free of the runner's types.
class CMessageDisplay : public IRunnerMessageLayers, public ITextTagHost {
public:
    using TweenList = CTextLayer::TweenList;
    using PageRecord = std::vector<TextTag>;

    struct Hooks {
        std::function<void(int level, std::string_view utf8)> report;  // naming the tag being run
        std::function<void(std::string_view utf8)> note;               // the debug log at level 3
        std::function<void(std::string_view name, int value)> setInt;
        std::function<void(std::string_view name, const std::string& value)> setString;
        std::function<void(std::vector<TextTag> tags)> queueNext;  // run next, in this order
        std::function<bool()> isSkipping;
        std::function<bool()> isDebugSkipping;  // a debug fast-forward only
        std::function<bool()> nextIsPageClear;  // the block after the wait clears the page
        std::function<std::uint32_t()> random;
        // Hands a finished page to the backlog (not kept when absent).
        std::function<void(const std::deque<CFontProperty>& fonts, const PageRecord& record, bool includeFonts)>
            addBacklogPage;
        // Links: the scenario file being run, running a clicked link's tag as
        // an event, and the pointer in game pixels with this frame's click.
        std::function<std::string()> currentFile;
        std::function<void(const FontAttributes& link)> runLink;
        std::function<void(float& x, float& y, bool& clicked)> pointer;
        // The backlog: a variable's text (s.backlog.annotation), and a page's
        // voice played again on the effect channels.
        std::function<std::string(std::string_view name)> getString;
        std::function<void(const TextTag& voice)> playVoice;
    };

    // The click-wait mark of a message layer.
    struct CGlyphInfo {
        bool homing = false;
        bool hasLayer = false, hasPageLayer = false;
        std::string layer, pageLayer;
        int left = 0, top = 0, pageLeft = 0, pageTop = 0;
    };

    // A layer shown with a message layer: while auto mode runs, or while the
    // backlog's view is open.
    struct CIconInfo {
        bool hasLayer = false;
        std::string layer;
    };

    using GlyphSourceFactory = std::function<std::shared_ptr<IGlyphSource>()>;

    // The backlog's settings.
    struct BacklogSettings {
        bool allowed = true;
        bool writePages = true;  // the default of rp's "backlog"
        std::string layerName = "backlog";
        std::vector<std::string> hidden;  // layers hidden while the view is open
    };

    // What a game save keeps of one message layer: enough to build its page
    // again by replaying the record over the fonts the page started with.
    struct SavedLayer {
        bool layered = false;
        PageRecord record;
        std::deque<CFontProperty> pageStartFonts;
        // The remembered line-breaking tags: committed at the page's start,
        // and pending for the next page.
        std::optional<TextTag> prohibit, pendingProhibit, indent, pendingIndent;
        TweenList in, out, show, hide;
        CGlyphInfo glyph;
        CIconInfo icon;
        CIconInfo backlogLayer;  // shown while the backlog's view is open
    };
    struct SavedState {
        std::map<std::string, SavedLayer> layers;
        std::string current;
        std::vector<std::string> stack;
        CFontProperty defaultFont;
        std::vector<std::string> hideWindows;
        bool backlogIncludesFonts = true;
        BacklogSettings backlog;
    };

    // display may be null (no drawing: tests and tools measure only).
    CMessageDisplay(std::shared_ptr<CDisplayManager> display, CTweenRegistry& tweens, GlyphSourceFactory glyphs,
                    Hooks hooks);
    ~CMessageDisplay() override;
    // The runner's services, once the engine exists.
    void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    void setVoicePlayer(std::function<void(const TextTag& voice)> play) { m_hooks.playVoice = std::move(play); }

    // --- the tags; each returns true on failure (already reported) ---
    using TagHandler = std::function<void(const FontAttributes& attributes, bool replay)>;
    // Hands every message and text tag to the runner's tag table.
    void registerTags(const std::function<void(std::string_view name, TagHandler handler)>& registerTag);

    bool print(const FontAttributes& a);
    bool rt(const FontAttributes& a);
    bool rp(const FontAttributes& a);
    bool scein(const FontAttributes& a);
    bool sceout(const FontAttributes& a);
    bool scetween(const FontAttributes& a);
    bool chgmsg(const FontAttributes& a);
    bool endChgmsg(const FontAttributes& a);
    bool glyph(const FontAttributes& a);
    bool link(const FontAttributes& a);
    bool endLink(const FontAttributes& a);
    bool enableLinks(const FontAttributes& a);
    bool disableLinks(const FontAttributes& a);
    bool backlogTag(const FontAttributes& a);
    bool writebacklog(const FontAttributes& a);
    bool backloglayer(const FontAttributes& a);
    void setReplaying(bool on) { m_replaying = on; }
    // The backlog's flag that `rp` hands on with each page.
    void setBacklogIncludesFonts(bool on) { m_backlogIncludesFonts = on; }

    // --- the runner's view (IRunnerMessageLayers) ---
    void reset() override;
    bool isTextComplete() override;
    void completeText() override;
    void revealText(bool skipping) override;
    void showClickGlyph(bool skipping) override;
    void hideClickGlyph() override;
    void setHidden(bool hidden) override;
    bool updateLinks() override;
    bool textExtent(float& width, float& height, float& lastLine) override;
    bool pageTags(std::string_view layer, bool withFonts, std::vector<std::string>& texts) override;
    void setHideWindows(std::vector<std::string> layers) override;
    void setAutoModeIcon(const std::string* layer) override;
    void showAutoModeIcon(bool on) override;
    bool backlogHasPages() override;
    bool openBacklog() override;
    bool stepBacklog(bool back, bool forward) override;
    void closeBacklog() override;
    void replayBacklogVoice() override;
    std::int32_t backlogPageCount() override { return std::int32_t(m_backlog->pageCount()); }
    bool backlogPageTags(std::uint32_t page, bool withFonts, std::vector<std::string>& texts) override;

    // --- the tags' view (ITextTagHost) ---
    CTextLayer* currentTextLayer() override;
    CLinkableTextLayer* currentLinkLayer();
    std::string currentLayerName() const override { return m_current; }
    bool isReplaying() const override { return m_replaying; }
    bool isDebugSkipping() const override { return m_hooks.isDebugSkipping && m_hooks.isDebugSkipping(); }
    void recordTag(std::string_view name, const FontAttributes& attributes) override;
    void rememberTag(RememberedSlot slot, std::string_view name, const FontAttributes& attributes) override;
    void report(int level, std::string_view utf8Message) override;
    void queueAfterPageTurn(std::vector<TextTag> tags) override;
    void setOverflowed() override;

    // --- state, for the var tag and saves ---
    CFontStacks& fonts() { return m_fonts; }
    CTextTags& textTags() { return m_textTags; }
    // The named layer's text, or null.
    CTextLayer* findTextLayer(std::string_view name);
    // The same as a display object kept by its user (layer tags and tweens
    // addressing "~" + name), or null.
    std::shared_ptr<CTextLayer> shareTextLayer(std::string_view name);
    const PageRecord* pageRecord(std::string_view name) const;
    const std::deque<CFontProperty>* pageStartFonts(std::string_view name) const;
    TweenList* tweenList(std::string_view type);
    const CGlyphInfo* glyphInfo(std::string_view name) const;
    // The layer's remembered tag of a slot: the one the current page began
    // with, or the one waiting for the next page. Null when there is none.
    const TextTag* rememberedTag(std::string_view name, RememberedSlot slot, bool pageStart) const;
    bool isLayered(std::string_view name) const;
    const std::string& shownGlyph() const { return m_shownGlyph; }
    const std::vector<std::string>& messageLayerStack() const { return m_stack; }
    CBackLog& backlog() { return *m_backlog; }
    const std::shared_ptr<CBackLog>& sharedBacklog() const { return m_backlog; }
    BacklogSettings& backlogSettings() { return m_backlogSettings; }
    // The layer a message layer shows while the view is open, or null.
    const CIconInfo* backlogLayer(std::string_view name) const;

    // --- saves (CMessageDisplaySave.cpp) ---
    SavedState saveState() const;
    // A load, after the reset of boot: the settings every layer shares first
    // (a layer made later starts with the saved default font); then per
    // layer `beginRestoreLayer` makes it current with the fonts and settings
    // its page began with, the caller replays its committed line-breaking
    // tags and its record with the replay flag, and `endRestoreLayer` shows
    // the page as it stood (hidden when the record's last scene tag was
    // `sceout`); `finishRestore` puts back the current layer, the stack and
    // the remembered tags the replays touched.
    void restoreSettings(const SavedState& state);
    void beginRestoreLayer(const std::string& name, const SavedLayer& saved);
    void endRestoreLayer(const SavedLayer& saved);
    void finishRestore(const SavedState& state);

private:
    struct Remembered {
        std::optional<TextTag> pending, pageStart;
    };
    struct Entry {
        std::shared_ptr<CLinkableTextLayer> layer;
        bool layered = false;
        PageRecord record;
        std::deque<CFontProperty> pageStartFonts;
        Remembered remembered[2];
        TweenList in, out, show, hide;
        CGlyphInfo glyph;
        CIconInfo icon;
        CIconInfo backlogLayer;
    };

    Entry* currentEntry();
    Entry& select(const std::string& name, const std::string* layered);
    void attach(const std::string& name, Entry& entry, bool layered);
    void announceCurrent();
    // A display-tree layer by name, or null.
    std::shared_ptr<IDisplayObject> treeLayer(const std::string& name) const;
    void setTreeVisible(const std::string& name, bool visible);
    void runRecorded(const TextTag& tag);
    // Hides the named layers (message layers or display-tree layers),
    // remembering how each was, and shows them again as they were.
    void hideLayers(const std::vector<std::string>& names, std::vector<std::pair<std::string, bool>>& saved);
    void restoreLayers(std::vector<std::pair<std::string, bool>>& saved);
    // Where the game picture is, in window pixels.
    TRect<float> viewRect() const;
    void replayVoices(std::size_t page);

    std::shared_ptr<CDisplayManager> m_display;
    CTweenRegistry& m_tweens;
    GlyphSourceFactory m_makeGlyphs;
    Hooks m_hooks;
    CFontStacks m_fonts;
    CTextTags m_textTags{m_fonts, *this};
    std::map<std::string, Entry, std::less<>> m_layers;
    std::string m_current;
    std::vector<std::string> m_stack;
    std::uint32_t m_nextId = 0;
    bool m_replaying = false;
    std::string m_shownGlyph;
    bool m_shownGlyphHoming = false;
    std::vector<std::string> m_hideWindows;
    std::vector<std::pair<std::string, bool>> m_hiddenWindows;  // with their visibility before
    bool m_hiddenText = false;
    bool m_backlogIncludesFonts = true;
    std::shared_ptr<CBackLog> m_backlog;
    BacklogSettings m_backlogSettings;
    std::vector<std::pair<std::string, bool>> m_backlogHidden;  // with their visibility before
    std::string m_backlogShownLayer;
    bool m_backlogViewOpen = false;
};

// A recorded tag as one text: its name, then "," name "," value for each
// attribute in byte order, commas inside values written "\,".
std::string recordText(const TextTag& tag, TextEncoding encoding);

// The engine's text tween ease numbers: the display easings, and 31 for a
// name that is none of them.
std::int32_t textTweenEase(std::string_view name);

}  // namespace selvane
