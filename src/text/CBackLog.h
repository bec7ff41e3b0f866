#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "display/CDisplayObject.h"
#include "save/ISaveBacklog.h"
#include "save/ISerializable.h"
#include "text/CFontProperty.h"
#include "text/CTextLayer.h"
#include "text/ITextTagHost.h"

namespace selvane {

// The pages the player has read. A page is kept as the tags that wrote it
// (with the fonts it began with), not as a picture, so it comes back as live
// text with its fonts, ruby and line breaks. Pages are shown one at a time in
// a message layer (the message-layer view, the runner's backlog mode) or all
// together as this display object in the display tree (the layer view),
// which scripts scroll by moving its `top`.
class CBackLog : public CDisplayObject, public ISaveBacklog {
public:
    using TweenList = CTextLayer::TweenList;
    using PageRecord = std::vector<TextTag>;
    // More than this many pages never stay: the oldest goes first.
    static constexpr std::size_t kMaxPages = 101;

    enum TweenKind { DownIn = 0, DownOut = 1, UpIn = 2, UpOut = 3 };

    // One page: where its text stood in the layer that held it, and its
    // annotation. The text layer exists only while the layer view shows it.
    struct CPage : ISerializable {
        float left = 0, top = 0, right = 0, bottom = 0;
        std::string annotation;
        std::shared_ptr<CTextLayer> layer;
        float dx = 0, dy = 0;  // from the rebuilt layer's text to the page's place

        float height() const { return bottom - top + 1; }
        void serialize(CSerializer& out) const override;
        void deserialize(CSerializer& in) override;
    };

    // What a game save keeps: the pages, each with its fonts and its tags,
    // and the four tween lists of the message-layer view.
    struct Record : ISerializable {
        std::deque<CPage> pages;
        std::deque<std::deque<CFontProperty>> fonts;
        std::deque<PageRecord> records;
        TweenList tweens[4];

        void serialize(CSerializer& out) const override;
        // Keeps at most kMaxPages (the newest) and as many font stacks and
        // tag lists as pages, whatever the file says.
        void deserialize(CSerializer& in) override;
    };

    // Makes the text layers that pages are rebuilt into (the layer view's),
    // and tells where the game picture is in window pixels.
    using LayerFactory = std::function<std::shared_ptr<CTextLayer>()>;
    using ViewRect = std::function<TRect<float>()>;
    CBackLog(LayerFactory makeLayer, ViewRect view);
    ~CBackLog() override;

    // --- recording ---
    // A finished page (from `rp`). A record without text adds nothing.
    void addPage(const std::deque<CFontProperty>& pageStartFonts, const PageRecord& record, bool includeFonts,
                 const std::string& annotation, CTextLayer& textLayer);
    // Empties the backlog (the views are closed first).
    void clear();
    std::size_t pageCount() const { return m_data.pages.size(); }
    const CPage& page(std::size_t i) const { return m_data.pages[i]; }
    const std::deque<CFontProperty>& pageFonts(std::size_t i) const { return m_data.fonts[i]; }
    const PageRecord& pageRecord(std::size_t i) const { return m_data.records[i]; }
    TweenList& tweens(TweenKind kind) { return m_data.tweens[kind]; }
    // The list a scetween type names ("backlog_down_in" ...), or null.
    TweenList* tweensNamed(std::string_view type);

    // Writes a page's record into `layer`, starting from its stored fonts
    // (or `base` when it stored none); with `topZero` every font stands at
    // top 0, because the layer view places pages itself. The layer is not
    // cleared here: the caller clears it, with or without tweens.
    static void rebuildPage(const std::deque<CFontProperty>& fonts, const PageRecord& record, const CFontProperty& base,
                            bool topZero, CTextLayer& layer);

    // --- the message-layer view ---
    // Shows the newest page in `layer` (its own font when a page stored
    // none). True when there is nothing to show.
    bool openView(std::shared_ptr<CTextLayer> layer, const CFontProperty& base);
    // One frame of the view: back shows the older page (nothing at the
    // oldest), forward the newer one; forward at the newest closes the view.
    // True when the view is closed.
    bool step(bool back, bool forward);
    void closeView();
    bool isViewOpen() const { return m_viewLayer != nullptr; }
    int viewPage() const { return m_viewPage; }

    // --- the layer view ---
    bool isBound() const { return m_bound; }
    // Binding starts from the bottom (the newest page in view) at the next
    // frame; unbinding releases the shown pages and puts `top` back to 0.
    void bind();
    void unbind();
    void setMargins(float top, float middle, float bottom);
    float marginTop() const { return m_marginTop; }
    float marginMiddle() const { return m_marginMiddle; }
    float marginBottom() const { return m_marginBottom; }
    float pageOffset(std::size_t i) const;
    float contentHeight() const;
    // contentHeight − view height, never below 0 (content shorter than the
    // view does not scroll).
    float scrollMax() const;
    float scrollOffset() const { return m_scroll; }
    int firstShown() const { return m_first; }
    int lastShown() const { return m_last; }
    // The page under a point in window pixels among those shown, or −1.
    int pageAt(float x, float y) const;
    // The voice tags of a page, in order.
    PageRecord voiceTags(std::size_t i) const;

    // ISaveBacklog
    std::shared_ptr<ISerializable> makeRecord(bool copyCurrent) override;
    void restoreRecord(const ISerializable& record) override;

    std::uint32_t getDirtyFlags() const override;
    void clearDirtyFlags() override;

protected:
    void processEvents(const CMatrix2D& world, float alpha, std::uint32_t) override;
    void render(const CMatrix2D& world, float alpha, std::uint32_t) override;

private:
    void showViewPage(TweenKind out, TweenKind in, int page);
    Polygon pageOutline(std::size_t i, const CMatrix2D& world) const;
    void showPages(int first, int last);
    void buildPage(std::size_t i);
    CMatrix2D pageMatrix(std::size_t i) const;

    LayerFactory m_makeLayer;
    ViewRect m_view;
    Record m_data;
    std::shared_ptr<CTextLayer> m_viewLayer;
    CFontProperty m_viewBase;
    int m_viewPage = -1;
    bool m_bound = false;
    bool m_startAtBottom = false;
    bool m_changed = false;
    int m_first = -1, m_last = -1;
    float m_scroll = 0;
    float m_marginTop = 0, m_marginMiddle = 0, m_marginBottom = 0;
};

// The bounding box of a text layer's characters in the layer's own
// coordinates (its own transform left out); false when it shows none.
bool textBounds(const CTextLayer& layer, TRect<float>& box);

}  // namespace selvane
