/*
 * Keeps finished pages as the tags that wrote them plus the fonts they started with, and replays
 * them into text layers for two views: a message-layer view that steps one page at a time between
 * tween lists, and a scrolling layer view that builds layers only for the pages that meet the view
 * rectangle. The pages, fonts and records deques run in parallel, one entry per page; addPage
 * pushes to all three and deserialize trims or pads them to the page count. Shown layers are
 * released through showPages(-1, -1) before pages are dropped or replaced. m_changed makes the
 * next processEvents release and place again every shown page. Saves copy m_data with the live
 * layers dropped.
 */
#include "text/CBackLog.h"

#include <algorithm>
#include <any>

#include "display/ConvexPolygons.h"
#include "save/CSerializer.h"
#include "save/TextTweenInfo.h"

namespace selvane {

namespace {

// A present attribute is on unless its value is exactly "0", so "false" or an empty value count as
// on.
bool isOn(const FontAttributes& a, std::string_view name) {
    const auto it = a.find(name);
    return it != a.end() && it->second != "0";
}

// A missing attribute reads as the empty string.
std::string value(const FontAttributes& a, std::string_view name) {
    const auto it = a.find(name);
    return it == a.end() ? std::string() : it->second;
}

// A recorded tag in a save: the layout of a scenario block (tag 2 line,
// 3 name, 4 attributes), so that saves hold one kind of block.
struct SavedTag final : ISerializable {
    TextTag tag;
    void serialize(CSerializer& out) const override {
        // The line field is always written as 0; deserialize never reads it back.
        out.put(2, std::int32_t(0));
        out.put(3, tag.name);
        // The attributes go out as a list of pairs and come back as a map, so a name given twice
        // keeps one value.
        out.put(4, std::vector<std::pair<std::string, std::string>>(tag.attributes.begin(), tag.attributes.end()));
    }
    void deserialize(CSerializer& in) override {
        in.get(3, tag.name);
        std::map<std::string, std::string> attributes;
        // get returns true on failure; then the tag keeps the attributes it already had.
        if (!in.get(4, attributes)) tag.attributes = FontAttributes(attributes.begin(), attributes.end());
        // Old blocks keep plain text as the name of a kind-0 block.
        std::int32_t kind = -1;
        // Blocks written by serialize have no field 1, so kind stays -1 and this is skipped; only
        // a block that stores kind 0 becomes a print tag whose data is its stored name.
        if (!in.get(1, kind) && kind == 0) {
            tag.attributes["data"] = tag.name;
            tag.name = "print";
        }
    }
};

// Copies the tween fields one by one in the order TextTweenInfo's aggregate initialisation takes
// them; fromSaved is its inverse.
TextTweenInfo toSaved(const CTextLayer::CTweenInfo& t) {
    return {t.param, t.entire, t.ease, t.diff, t.time, t.delay, t.randomDelay, t.reserved, t.out};
}

CTextLayer::CTweenInfo fromSaved(const TextTweenInfo& t) {
    CTextLayer::CTweenInfo info;
    info.param = t.param;
    info.entire = t.entire;
    info.ease = t.ease;
    info.diff = t.diff;
    info.time = t.time;
    info.delay = t.delay;
    info.randomDelay = t.randomDelay;
    info.reserved = t.reserved;
    info.out = t.out;
    return info;
}

// Per page a list of elements: the count of pages, then per page its list.
template <class Element, class List, class Convert>
void putPerPage(CSerializer& out, std::uint32_t tag, const std::deque<List>& lists, Convert convert) {
    // The scope holds field 0 several times: first the page count, then one object list per page,
    // read back in the same order.
    out.mark(tag);
    out.put(0, std::uint32_t(lists.size()));
    for (const List& list : lists) {
        std::vector<Element> elements;
        elements.reserve(list.size());
        for (const auto& item : list) elements.push_back(convert(item));
        out.putObjects(0, elements);
    }
}

// Returns true on failure and then leaves `lists` as it was; the pages are built in a local deque
// and moved in only once every page has been read.
template <class Element, class List, class Convert>
bool getPerPage(CSerializer& in, std::uint32_t tag, std::deque<List>& lists, Convert convert) {
    std::uint32_t count = 0;
    // Each page's list takes at least its count.
    if (in.mark(tag) || in.get(0, count) || count > in.remaining() / 4) return true;
    std::deque<List> result;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::vector<Element> elements;
        // One unreadable page fails the whole scope.
        if (in.getObjects(0, elements)) return true;
        List list;
        for (Element& element : elements) list.push_back(convert(element));
        result.push_back(std::move(list));
    }
    lists = std::move(result);
    return false;
}

// More tweens than this in one list are no list a game wrote.
constexpr std::uint32_t kMaxTweens = 4096;

// Indexed by TweenKind, so the order must stay DownIn, DownOut, UpIn, UpOut.
constexpr const char* kTweenTypes[] = {"backlog_down_in", "backlog_down_out", "backlog_up_in", "backlog_up_out"};

}  // namespace

// ---------------------------------------------------------------- records

void CBackLog::CPage::serialize(CSerializer& out) const {
    // The left edge is the scope's first, untagged value.
    out.put(0, left);
    out.put(1, top);
    out.put(2, right);
    out.put(3, bottom);
    out.put(4, annotation);
}

void CBackLog::CPage::deserialize(CSerializer& in) {
    in.get(0, left);
    in.get(1, top);
    in.get(2, right);
    in.get(3, bottom);
    in.get(4, annotation);
    // A page is at least one pixel high whatever the file says, and no
    // edge is beyond what a window can show.
    constexpr float kLimit = 1.0e7f;
    // A NaN fails both comparisons, so it becomes 0 just like 2e7 does.
    for (float* v : {&left, &top, &right, &bottom})
        if (!(*v >= -kLimit && *v <= kLimit)) *v = 0;
    // After the swaps bottom is at least top, so height() is at least 1; top 30 and bottom 10 give
    // top 10, bottom 30 and height 21.
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
}

// Pages go to field 7, fonts to scope 1, tags to scope 2 and the four tween lists to scopes 3 to
// 6, each scope read back independently.
void CBackLog::Record::serialize(CSerializer& out) const {
    out.putObjects(7, pages);
    putPerPage<CFontProperty>(out, 1, fonts, [](const CFontProperty& f) { return f; });
    putPerPage<SavedTag>(out, 2, records, [](const TextTag& t) {
        SavedTag saved;
        saved.tag = t;
        return saved;
    });
    // Each tween list is written as a count followed by that many std::any values holding
    // TextTweenInfo.
    for (int kind = 0; kind < 4; ++kind) {
        out.mark(std::uint32_t(3 + kind));
        out.put(0, std::uint32_t(tweens[kind].size()));
        for (const auto& t : tweens[kind]) out.putAny(0, std::any(toSaved(t)));
    }
}

// Every part is read on its own; one that fails to read keeps what the record held before, and the
// trimming below then puts the three deques back in step with the pages.
void CBackLog::Record::deserialize(CSerializer& in) {
    in.getObjects(7, pages);
    // The elements are moved out of the vector getPerPage read them into.
    getPerPage<CFontProperty>(in, 1, fonts, [](CFontProperty& f) { return std::move(f); });
    getPerPage<SavedTag>(in, 2, records, [](SavedTag& t) { return std::move(t.tag); });
    for (int kind = 0; kind < 4; ++kind) {
        std::uint32_t count = 0;
        // Each descriptor is a scope of its own, stored apart from the count.
        if (in.mark(std::uint32_t(3 + kind)) || in.get(0, count) || count > kMaxTweens) continue;
        TweenList list;
        for (std::uint32_t i = 0; i < count; ++i) {
            // The extension reads into the type the value already holds.
            std::any item = TextTweenInfo{};
            // A failed read ends the list, but the tweens read so far still replace the old list.
            if (in.getAny(0, item)) break;
            // An item the reader turned into another type is skipped.
            if (const auto* info = std::any_cast<TextTweenInfo>(&item)) list.push_back(fromSaved(*info));
        }
        tweens[kind] = std::move(list);
    }
    while (pages.size() > kMaxPages) pages.pop_front();
    while (fonts.size() > pages.size()) fonts.pop_front();
    while (records.size() > pages.size()) records.pop_front();
    while (fonts.size() < pages.size()) fonts.emplace_front();
    while (records.size() < pages.size()) records.emplace_front();
}

// ---------------------------------------------------------------- recording

CBackLog::CBackLog(LayerFactory makeLayer, ViewRect view) : m_makeLayer(std::move(makeLayer)), m_view(std::move(view)) {}

CBackLog::~CBackLog() = default;

// Walks lines, blocks and characters, composing each level's local matrix onto its parent's, and
// takes the four corners of every glyph in both the body and the ruby; characters without a glyph
// add nothing.
bool textBounds(const CTextLayer& layer, TRect<float>& box) {
    bool empty = true;
    float left = 0, top = 0, right = 0, bottom = 0;
    for (const auto& line : layer.lines()) {
        CMatrix2D atLine;
        line->composeLocalMatrix(atLine);
        for (const auto& block : line->blocks) {
            CMatrix2D atBlock = atLine;
            block->composeLocalMatrix(atBlock);
            for (const auto* chars : {&block->body, &block->ruby}) {
                for (const auto& c : *chars) {
                    if (!c->hasGlyph) continue;
                    CMatrix2D at = atBlock;
                    c->composeLocalMatrix(at);
                    const float w = float(c->glyphWidth - 1), h = float(c->glyphHeight - 1);
                    for (const auto& [x, y] : {std::pair{0.0f, 0.0f}, {w, 0.0f}, {0.0f, h}, {w, h}}) {
                        const TPoint<float> p = at.apply(x, y);
                        // The first corner sets all four edges; every later corner widens them.
                        left = empty ? p.x() : std::min(left, p.x());
                        right = empty ? p.x() : std::max(right, p.x());
                        top = empty ? p.y() : std::min(top, p.y());
                        bottom = empty ? p.y() : std::max(bottom, p.y());
                        empty = false;
                    }
                }
            }
        }
    }
    if (empty) return false;
    box = TRect<float>(left, top, right - left + 1, bottom - top + 1);
    return true;
}

void CBackLog::addPage(const std::deque<CFontProperty>& pageStartFonts, const PageRecord& record, bool includeFonts,
                       const std::string& annotation, CTextLayer& textLayer) {
    // A record without any print tag adds no page.
    if (std::none_of(record.begin(), record.end(), [](const TextTag& t) { return t.name == "print"; })) return;
    // Shown layers are released before the oldest pages go, because their indices shift.
    if (m_data.pages.size() >= kMaxPages) showPages(-1, -1);
    while (m_data.pages.size() >= kMaxPages) {
        m_data.pages.pop_front();
        m_data.fonts.pop_front();
        m_data.records.pop_front();
        // The views keep pointing at the same pages.
        if (m_viewPage > 0) --m_viewPage;
    }
    CPage page;
    // The layout must be done before the glyph positions can be measured.
    if (!textLayer.isLayoutDone()) textLayer.arrange();
    TRect<float> box;
    if (textBounds(textLayer, box)) {
        page.left = box.left();
        page.top = box.top();
        page.right = box.right();
        page.bottom = box.bottom();
    } else {
        // With no visible glyph the page is a point at the layer's left and top, which height()
        // still counts as 1 high.
        page.left = page.right = textLayer.property().left;
        page.top = page.bottom = textLayer.property().top;
    }
    page.annotation = annotation;

    PageRecord stored;
    std::deque<CFontProperty> fonts;
    if (includeFonts) {
        // With fonts, every tag is kept, font tags included, and the stored font stack is cut down
        // to what the record can reach.
        stored = record;
        // The fonts the record pops below its own: a /font closes one of
        // the page's starting fonts when no font of the record is open.
        std::size_t open = 0, closedBefore = 0;
        for (const TextTag& tag : record) {
            // A font whose "stack" is anything but "0", missing included, opens a level; a /font
            // with no level of the record open closes one of the page's starting fonts.
            if (tag.name == "font" && value(tag.attributes, "stack") != "0") ++open;
            else if (tag.name == "/font") open > 0 ? --open : ++closedBefore;
        }
        // Example: tags "/font /font font" give closedBefore 2, so the top three starting fonts
        // are kept; the replay can pop two of them and still hold one. With no starting fonts,
        // keep is 0 and rebuildPage falls back to its base font.
        const std::size_t keep = std::min(pageStartFonts.size(), closedBefore + 1);
        fonts.assign(pageStartFonts.end() - std::ptrdiff_t(keep), pageStartFonts.end());
    } else {
        // Without fonts, all font tags are dropped and the stored stack stays empty, so the replay
        // uses only the base font.
        for (const TextTag& tag : record)
            if (tag.name != "font" && tag.name != "/font" && tag.name != "fontinit") stored.push_back(tag);
    }
    // The annotation is stamped onto every print tag of the stored record.
    if (!annotation.empty())
        for (TextTag& tag : stored)
            if (tag.name == "print") tag.attributes["annotation"] = annotation;
    // All three deques grow together, keeping one entry per page.
    m_data.pages.push_back(std::move(page));
    m_data.fonts.push_back(std::move(fonts));
    m_data.records.push_back(std::move(stored));
    m_changed = true;
}

// The view is closed and the shown layers are released before the pages they point at go.
void CBackLog::clear() {
    closeView();
    showPages(-1, -1);
    m_data.pages.clear();
    m_data.fonts.clear();
    m_data.records.clear();
    m_changed = true;
}

// Matches the type exactly, case included, against kTweenTypes; an unknown type gives null.
CBackLog::TweenList* CBackLog::tweensNamed(std::string_view type) {
    for (int kind = 0; kind < 4; ++kind)
        if (type == kTweenTypes[kind]) return &m_data.tweens[kind];
    return nullptr;
}

// An index past the end gives an empty list.
CBackLog::PageRecord CBackLog::voiceTags(std::size_t i) const {
    PageRecord voices;
    if (i >= m_data.records.size()) return voices;
    for (const TextTag& tag : m_data.records[i])
        if (tag.name == "voice") voices.push_back(tag);
    return voices;
}

// ---------------------------------------------------------------- rebuilding

void CBackLog::rebuildPage(const std::deque<CFontProperty>& fonts, const PageRecord& record, const CFontProperty& base,
                           bool topZero, CTextLayer& layer) {
    // The stack is a copy of the stored fonts; its back is the current font.
    std::deque<CFontProperty> stack = fonts;
    if (stack.empty()) stack.push_back(base);
    if (topZero)
        for (CFontProperty& font : stack) font.top = 0;
    layer.setProperty(stack.back());
    bool rubyOpen = false;
    std::string body, reading;
    // Each new level is the current font with the tag's attributes applied on top.
    const auto push = [&](const FontAttributes& a) {
        CFontProperty copy = stack.back();
        copy.apply(a);
        if (topZero) copy.top = 0;
        stack.push_back(copy);
        layer.setProperty(copy);
    };
    for (const TextTag& tag : record) {
        const FontAttributes& a = tag.attributes;
        if (tag.name == "print") {
            // Inside a ruby the text is collected as the ruby's body instead of going straight
            // into the layer.
            if (rubyOpen) body += value(a, "data");
            else layer.addText(value(a, "data"));
        } else if (tag.name == "rt") {
            // The rt tag breaks the line; omitblankline is passed on to the layer.
            layer.newLine(isOn(a, "omitblankline"));
        } else if (tag.name == "font" || tag.name == "voice") {
            // A font kept out of the backlog still opens a level, so that
            // its /font closes it and not a font of the page.
            if (tag.name == "font" && isOn(a, "exclude_backlog")) push({});
            else push(a);
        } else if (tag.name == "/font" || tag.name == "/voice") {
            // A record can close more than the page stored; the page's own
            // first font always stays.
            if (stack.size() > 1) stack.pop_back();
            layer.setProperty(stack.back());
        } else if (tag.name == "ruby") {
            // Starts collecting the body and takes the reading from the ruby's "text".
            rubyOpen = true;
            body.clear();
            reading = value(a, "text");
        } else if (tag.name == "/ruby") {
            // The recorded /ruby carries the whole unit.
            if (a.contains("body")) body = value(a, "body");
            if (a.contains("text")) reading = value(a, "text");
            // The body and reading go to the layer as one unit, whichever way they were gathered.
            layer.addWord(body, reading);
            rubyOpen = false;
        }
    }
}

// ---------------------------------------------------------------- message-layer view

bool CBackLog::openView(std::shared_ptr<CTextLayer> layer, const CFontProperty& base) {
    // Nothing changes when there is no layer or no page.
    if (!layer || m_data.pages.empty()) return true;
    m_viewLayer = std::move(layer);
    m_viewBase = base;
    m_viewLayer->clearText();
    // The view starts at the newest page and reveals it with the DownIn tweens.
    m_viewPage = int(m_data.pages.size()) - 1;
    rebuildPage(m_data.fonts[std::size_t(m_viewPage)], m_data.records[std::size_t(m_viewPage)], m_viewBase, false,
                *m_viewLayer);
    m_viewLayer->startReveal(m_data.tweens[DownIn], false);
    return false;
}

void CBackLog::showViewPage(TweenKind out, TweenKind in, int page) {
    // The old page leaves with the `out` tweens and the new one enters with the `in` tweens.
    m_viewLayer->clearText(m_data.tweens[out]);
    m_viewPage = page;
    rebuildPage(m_data.fonts[std::size_t(page)], m_data.records[std::size_t(page)], m_viewBase, false, *m_viewLayer);
    m_viewLayer->startReveal(m_data.tweens[in], false);
}

bool CBackLog::step(bool back, bool forward) {
    if (!m_viewLayer) return true;
    // Pages may have gone (clear) while the view was open.
    if (m_viewPage >= int(m_data.pages.size())) {
        closeView();
        return true;
    }
    // Back wins over forward: with both set it shows the older page, and at the oldest page it
    // does nothing.
    if (back && m_viewPage > 0) {
        showViewPage(DownOut, DownIn, m_viewPage - 1);
    } else if (forward && !back) {
        // Forward at the newest page closes the view instead of moving.
        if (m_viewPage + 1 >= int(m_data.pages.size())) {
            closeView();
            return true;
        }
        showViewPage(UpOut, UpIn, m_viewPage + 1);
    }
    return false;
}

void CBackLog::closeView() {
    if (!m_viewLayer) return;
    // The view's text leaves with the UpOut tweens before the layer is released.
    m_viewLayer->clearText(m_data.tweens[UpOut]);
    m_viewLayer.reset();
    m_viewPage = -1;
}

// ---------------------------------------------------------------- layer view

void CBackLog::bind() {
    // Unbinding first releases any shown layers and resets the scroll, so binding twice starts
    // afresh.
    unbind();
    m_bound = true;
    // Scrolling to the bottom waits for the next processEvents, when the view height is known.
    m_startAtBottom = true;
}

void CBackLog::unbind() {
    showPages(-1, -1);
    m_bound = false;
    m_startAtBottom = false;
    m_scroll = 0;
    // Puts the scroll position back at the top.
    setTop(0);
}

void CBackLog::setMargins(float top, float middle, float bottom) {
    m_marginTop = top;
    m_marginMiddle = middle;
    m_marginBottom = bottom;
    // New margins move every page, so the shown ones are placed again at the next frame.
    m_changed = true;
}

// Example: margins top 10 and middle 5 with pages 100 and 50 high give offsets 10, 115 and 170 for
// pages 0, 1 and 2; an index past the end stops at the last page.
float CBackLog::pageOffset(std::size_t i) const {
    float top = m_marginTop;
    for (std::size_t k = 0; k < i && k < m_data.pages.size(); ++k) top += m_data.pages[k].height() + m_marginMiddle;
    return top;
}

float CBackLog::contentHeight() const {
    // With no pages the content is just the top and bottom margins.
    if (m_data.pages.empty()) return m_marginTop + m_marginBottom;
    const std::size_t last = m_data.pages.size() - 1;
    // Continuing the example with bottom margin 10: 115 + 50 + 10 = 175.
    return pageOffset(last) + m_data.pages[last].height() + m_marginBottom;
}

float CBackLog::scrollMax() const {
    // Without a view callback the view counts as 0 high; a view 120 high over 175 of content gives
    // 55.
    const float view = m_view ? m_view().height() : 0;
    return std::max(0.0f, contentHeight() - view);
}

Polygon CBackLog::pageOutline(std::size_t i, const CMatrix2D& world) const {
    const CPage& p = m_data.pages[i];
    // The outline uses the page's own left and width but the stacked offset, not the stored top,
    // as its y.
    const float x = p.left, y = pageOffset(i);
    // Corners are inclusive, so the bottom edge is at height() - 1.
    const float w = p.right - p.left, h = p.height() - 1;
    return {world.apply(x, y), world.apply(x + w, y), world.apply(x + w, y + h), world.apply(x, y + h)};
}

void CBackLog::buildPage(std::size_t i) {
    CPage& p = m_data.pages[i];
    // A page is built only once, and only when there is a factory; a factory that returns null
    // leaves the page without a layer.
    if (p.layer || !m_makeLayer) return;
    p.layer = m_makeLayer();
    if (!p.layer) return;
    // Replays into the new layer with the layer's own font as the base and every top at 0.
    rebuildPage(m_data.fonts[i], m_data.records[i], p.layer->property(), true, *p.layer);
    // The text is revealed with no tweens, so it shows at once.
    p.layer->startReveal({}, false);
    p.layer->arrange();
    TRect<float> box;
    const bool shown = textBounds(*p.layer, box);
    // The rebuilt text's top-left corner goes to the page's place.
    p.dx = shown ? p.left - box.left() : 0;
    // Example: a page that stood at left 40, rebuilt with its text at box.left 3, gets dx 37.
    p.dy = pageOffset(i) - (shown ? box.top() : 0);
}

void CBackLog::showPages(int first, int last) {
    // Releases the layers of the old range that fall outside the new one; the size check covers
    // pages that have gone since.
    for (int i = m_first; i >= 0 && i <= m_last && i < int(m_data.pages.size()); ++i)
        if (i < first || i > last) m_data.pages[std::size_t(i)].layer.reset();
    m_first = first;
    m_last = last;
    // Builds every page of the new range that has no layer yet; (-1, -1) builds nothing and so
    // releases all.
    for (int i = first; i >= 0 && i <= last; ++i) buildPage(std::size_t(i));
}

// The page's layer is drawn with the backlog's world matrix moved by the page's dx and dy.
CMatrix2D CBackLog::pageMatrix(std::size_t i) const {
    CMatrix2D at = m_world;
    at.translate(m_data.pages[i].dx, m_data.pages[i].dy);
    return at;
}

int CBackLog::pageAt(float x, float y) const {
    if (m_first < 0) return -1;
    // The point is tested as a 1×1 square against the outline of each shown page; the lowest index
    // wins.
    const Polygon point = {{x, y}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1}};
    for (int i = m_first; i <= m_last; ++i)
        if (convexPolygonsIntersect(pageOutline(std::size_t(i), m_world), point)) return i;
    return -1;
}

// The world argument is not used; outlines and matrices come from m_world.
void CBackLog::processEvents(const CMatrix2D&, float alpha, std::uint32_t) {
    if (!m_bound) return;
    if (m_changed) {
        // Pages came or went: the shown ones are placed again.
        showPages(-1, -1);
        m_changed = false;
    }
    if (m_startAtBottom) {
        m_startAtBottom = false;
        // Moving top up by scrollMax brings the newest page to the bottom of the view;
        // updateMatrix refreshes m_world so this frame's outlines use the new top.
        setTop(-scrollMax());
        updateMatrix();
    }
    // The scroll offset is positive as top moves up.
    m_scroll = -getTop();
    int first = -1, last = -1;
    // Without a view callback no page is shown.
    if (m_view) {
        const TRect<float> v = m_view();
        const Polygon view = {{v.left(), v.top()}, {v.right(), v.top()}, {v.right(), v.bottom()}, {v.left(), v.bottom()}};
        // Every page is tested; the first and last ones that meet the view form the shown range.
        for (std::size_t i = 0; i < m_data.pages.size(); ++i) {
            if (!convexPolygonsIntersect(pageOutline(i, m_world), view)) continue;
            if (first < 0) first = int(i);
            last = int(i);
        }
    }
    // Layers are released or built only when the range changes.
    if (first != m_first || last != m_last) showPages(first, last);
    for (int i = m_first; i >= 0 && i <= m_last; ++i)
        if (const auto& layer = m_data.pages[std::size_t(i)].layer) layer->update(pageMatrix(std::size_t(i)), alpha);
}

void CBackLog::render(const CMatrix2D&, float alpha, std::uint32_t) {
    for (int i = m_first; i >= 0 && i <= m_last; ++i)
        if (const auto& layer = m_data.pages[std::size_t(i)].layer) layer->draw(pageMatrix(std::size_t(i)), alpha);
}

std::uint32_t CBackLog::getDirtyFlags() const {
    std::uint32_t bits = CDisplayObject::getDirtyFlags();
    // A pending change or a pending scroll to the bottom marks the appearance dirty so the next
    // frame runs.
    if (m_bound && (m_changed || m_startAtBottom)) bits |= DirtyAppearance;
    for (int i = m_first; i >= 0 && i <= m_last; ++i)
        if (const auto& layer = m_data.pages[std::size_t(i)].layer) bits |= layer->getDirtyFlags();
    return bits;
}

void CBackLog::clearDirtyFlags() {
    CDisplayObject::clearDirtyFlags();
    for (int i = m_first; i >= 0 && i <= m_last; ++i)
        if (const auto& layer = m_data.pages[std::size_t(i)].layer) layer->clearDirtyFlags();
}

// ---------------------------------------------------------------- saves

std::shared_ptr<ISerializable> CBackLog::makeRecord(bool copyCurrent) {
    auto record = std::make_shared<Record>();
    // Without copyCurrent the record is empty, ready to be read into.
    if (!copyCurrent) return record;
    *record = m_data;
    // The copy drops its layers, so it holds no text layers of the live backlog.
    for (CPage& page : record->pages) page.layer.reset();
    return record;
}

void CBackLog::restoreRecord(const ISerializable& record) {
    // A record of any other type is ignored.
    const auto* saved = dynamic_cast<const Record*>(&record);
    if (!saved) return;
    // The view is closed and shown layers are released before m_data is replaced.
    closeView();
    showPages(-1, -1);
    m_data = *saved;
    // Layers held in the saved copy are dropped; the layer view builds its own at the next frame.
    for (CPage& page : m_data.pages) page.layer.reset();
    m_changed = true;
}

}  // namespace selvane
