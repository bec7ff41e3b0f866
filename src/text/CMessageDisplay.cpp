/*
 * Runs the message tags of a scenario. It keeps one linkable text layer per message layer name,
 * switches the current one, lays text into it and records each shown tag in that layer's page
 * record. rp turns the page: it hands the record and the fonts at the page's start to the backlog,
 * then clears the layer with its out tweens. While a tag is replayed from a record, m_replaying is
 * set and nothing is recorded or queued again, so a page rebuilt from its record matches what was
 * shown. Hooks connect it to scenario variables, the pointer, notes and the tag queue; each hook
 * is checked before use, so any may be empty.
 */
#include "text/CMessageDisplay.h"

#include <algorithm>
#include <cstdlib>

#include "display/CDisplayManager.h"
#include "display/CSelvaneLayer.h"
#include "display/Easing.h"
#include "files/CharacterSet.h"

namespace selvane {

namespace {

// Looks up an attribute without copying it; null when the tag lacks it.
const std::string* find(const FontAttributes& a, std::string_view name) {
    const auto it = a.find(name);
    return it == a.end() ? nullptr : &it->second;
}

// An absent attribute reads as the empty string.
std::string value(const FontAttributes& a, std::string_view name) {
    const std::string* found = find(a, name);
    return found ? *found : std::string();
}

// Every switch of the message tags is on unless its text is exactly "0";
// an absent one reads as the empty text, so as on.
bool isOn(const FontAttributes& a, std::string_view name) { return value(a, name) != "0"; }

}  // namespace

// Writes a tag as name,attribute,value,... in the attribute map's sorted order, writing each comma
// that stands alone in a value as backslash-comma; print with data a,b becomes print,data,a\,b.
std::string recordText(const TextTag& tag, TextEncoding encoding) {
    std::string out = tag.name;
    for (const auto& [name, value] : tag.attributes) {
        out += ',';
        out += name;
        out += ',';
        // A comma byte inside a multi-byte character is no comma.
        for (std::size_t i = 0; i < value.size();) {
            // A zero length from characterLength still advances one byte, so the loop always ends.
            const std::size_t length = std::max<std::size_t>(1, characterLength(value, i, encoding));
            if (length == 1 && value[i] == ',') out += "\\,";
            else out.append(value, i, length);
            i += length;
        }
    }
    return out;
}

std::int32_t textTweenEase(std::string_view name) {
    const int curve = easeFromName(name);
    // easeFromName gives EaseNone both for "none" and for a name it does not know; the second case
    // becomes EaseCurveCount, one past the known curves.
    return curve == EaseNone && name != "none" ? static_cast<std::int32_t>(EaseCurveCount) : curve;
}

CMessageDisplay::CMessageDisplay(std::shared_ptr<CDisplayManager> display, CTweenRegistry& tweens,
                                 GlyphSourceFactory glyphs, Hooks hooks)
    : m_display(std::move(display)), m_tweens(tweens), m_makeGlyphs(std::move(glyphs)), m_hooks(std::move(hooks)) {
    // The layer view rebuilds pages in layers like the message layers',
    // starting from the backlog layer's font when a page stored none.
    auto makeLayer = [this] {
        // The lambda reads the backlog layer's font stack each time it runs, so a later change of
        // that layer's name or font is seen.
        auto layer = std::make_shared<CTextLayer>(m_makeGlyphs ? m_makeGlyphs() : nullptr,
                                                  m_display ? m_display->getRenderer() : nullptr);
        if (const auto* stack = m_fonts.find(m_backlogSettings.layerName); stack && !stack->empty())
            layer->setProperty(stack->back());
        return layer;
    };
    m_backlog = std::make_shared<CBackLog>(makeLayer, [this] { return viewRect(); });
    // reset unbinds and clears the backlog, so it must be built first.
    reset();
}

CMessageDisplay::~CMessageDisplay() = default;

// ---------------------------------------------------------------- registry

void CMessageDisplay::reset() {
    closeBacklog();
    // Each layer is detached from wherever attach put it: the display tree for layered ones, the
    // message layer slot otherwise.
    for (auto& [name, entry] : m_layers) {
        entry.layer->clearText();
        if (m_display) {
            if (entry.layered) m_display->getRoot()->setNode(name, nullptr);
            else m_display->setMessageLayer(name, nullptr);
        }
    }
    m_layers.clear();
    if (m_backlog->isBound() && m_display) m_display->getRoot()->setNode(m_backlogSettings.layerName, nullptr);
    m_backlog->unbind();
    m_backlog->clear();
    for (int kind = 0; kind < 4; ++kind) m_backlog->tweens(CBackLog::TweenKind(kind)).clear();
    m_backlog->setMargins(0, 0, 0);
    m_backlogSettings = BacklogSettings{};
    m_stack.clear();
    m_fonts.reset();
    m_shownGlyph.clear();
    m_hideWindows.clear();
    m_hiddenWindows.clear();
    m_hiddenText = false;
    // The backlog layer and the unnamed layer are created in that order, leaving the unnamed one
    // current; the fonts were reset first, so both start from the default font.
    select("backlog", nullptr);
    select("", nullptr);
    if (m_hooks.setString) m_hooks.setString("s.current_message_layer", m_current);
}

CMessageDisplay::Entry* CMessageDisplay::currentEntry() {
    const auto it = m_layers.find(m_current);
    return it == m_layers.end() ? nullptr : &it->second;
}

CTextLayer* CMessageDisplay::currentTextLayer() {
    Entry* entry = currentEntry();
    return entry ? entry->layer.get() : nullptr;
}

CLinkableTextLayer* CMessageDisplay::currentLinkLayer() {
    Entry* entry = currentEntry();
    return entry ? entry->layer.get() : nullptr;
}

CTextLayer* CMessageDisplay::findTextLayer(std::string_view name) {
    const auto it = m_layers.find(name);
    return it == m_layers.end() ? nullptr : it->second.layer.get();
}

std::shared_ptr<CTextLayer> CMessageDisplay::shareTextLayer(std::string_view name) {
    const auto it = m_layers.find(name);
    return it == m_layers.end() ? nullptr : it->second.layer;
}

// Finds or creates the named layer and makes it current; each new layer gets the shared tween
// registry and the random hook.
CMessageDisplay::Entry& CMessageDisplay::select(const std::string& name, const std::string* layered) {
    auto it = m_layers.find(name);
    const bool created = it == m_layers.end();
    if (created) {
        Entry entry;
        entry.layer = std::make_shared<CLinkableTextLayer>(m_makeGlyphs ? m_makeGlyphs() : nullptr,
                                                   m_display ? m_display->getRenderer() : nullptr);
        entry.layer->setTweenRegistry(&m_tweens);
        entry.layer->setRandom(m_hooks.random);
        it = m_layers.emplace(name, std::move(entry)).first;
    }
    Entry& entry = it->second;
    // A new layer starts unattached: drawn over the display tree.
    if (layered) attach(name, entry, *layered != "0");
    else if (created) attach(name, entry, false);
    m_current = name;
    auto& stack = m_fonts.stack(name);
    // The stack is seeded only while empty, so returning to a layer keeps its current font; the
    // seed is also the first page's starting fonts.
    if (stack.empty()) {
        entry.layer->setProperty(m_fonts.defaultFont());
        stack.push_back(m_fonts.defaultFont());
        entry.pageStartFonts = stack;
    }
    return entry;
}

void CMessageDisplay::attach(const std::string& name, Entry& entry, bool layered) {
    if (m_display) {
        const auto& root = m_display->getRoot();
        // A layered layer becomes a node named after it in the display tree and leaves the message
        // layer slot; an unlayered one leaves the tree only if it was in it, then fills the slot.
        if (layered) {
            auto node = std::make_shared<CSelvaneLayer>(m_display->getRenderer(), m_display->getSurfaceManager(),
                                                        NodeDisplay, entry.layer);
            root->setNode(name, node);
            m_display->setMessageLayer(name, nullptr);
        } else {
            if (entry.layered) root->setNode(name, nullptr);
            m_display->setMessageLayer(name, entry.layer);
        }
    }
    // The flag is set even without a display, so isLayered answers the same either way.
    entry.layered = layered;
}

bool CMessageDisplay::isLayered(std::string_view name) const {
    const auto it = m_layers.find(name);
    return it != m_layers.end() && it->second.layered;
}

void CMessageDisplay::announceCurrent() {
    if (m_hooks.setString) m_hooks.setString("s.current_message_layer", m_current);
    // The note names the new layer converted to UTF-8 from the game's encoding.
    if (m_hooks.note) m_hooks.note("メッセージレイヤーが " + engineToUtf8(m_current, textEncoding()) + " に変更されました。");
}

bool CMessageDisplay::chgmsg(const FontAttributes& a) {
    // With stack on, which includes an absent attribute, the layer being left is pushed for
    // /chgmsg to return to.
    if (isOn(a, "stack")) m_stack.push_back(m_current);
    const std::string* id = find(a, "id");
    // Without id each call makes a new layer named by the next number of m_nextId.
    const std::string name = id ? *id : std::to_string(m_nextId++);
    select(name, find(a, "layered"));
    announceCurrent();
    return false;
}

bool CMessageDisplay::endChgmsg(const FontAttributes&) {
    // An unmatched /chgmsg only writes a note and leaves the current layer as it is.
    if (m_stack.empty()) {
        if (m_hooks.note) {
            m_hooks.note("対になるchgmsgタグが見つかりません。現在のメッセージレイヤーは " +
                         engineToUtf8(m_current, textEncoding()) + " です。");
        }
        return false;
    }
    const std::string name = std::move(m_stack.back());
    m_stack.pop_back();
    // Returning passes no layered value, so the layer keeps its attachment.
    select(name, nullptr);
    announceCurrent();
    return false;
}

// ---------------------------------------------------------------- text

bool CMessageDisplay::print(const FontAttributes& a) {
    const std::string data = value(a, "data");
    // Inside a ruby the text is the ruby's body; it is recorded like any
    // other print so that the page record holds the whole word.
    if (m_textTags.isRubyOpen()) {
        m_textTags.appendRubyBody(data);
        if (!m_replaying) recordTag("print", a);
        return false;
    }
    Entry* entry = currentEntry();
    // With no current layer the tag returns true; each other path returns false.
    if (!entry) return true;
    // A debug fast-forward lays nothing out: the page record still holds
    // the text, for the backlog and saves.
    if (isDebugSkipping()) {
        if (!m_replaying) recordTag("print", a);
        return false;
    }
    CTextLayer& layer = *entry->layer;
    std::size_t rest = 0;
    // addText sets rest to the bytes of data it laid out; a negative result means it stopped
    // before the end.
    const std::int32_t result = layer.addText(data, &rest);
    if (result >= 0) {
        if (!m_replaying) recordTag("print", a);
        return false;
    }
    const std::string restText = data.substr(rest);
    // The tail that was not shown goes into the warnings in UTF-8.
    const std::string shownRest = engineToUtf8(restText, layer.getEncoding());
    // What was shown is recorded either way, so the page rebuilt from its
    // record (and the backlog) holds the text the player saw.
    const auto recordShown = [&] {
        // Nothing is recorded when none of the text was laid out.
        if (m_replaying || rest == 0) return;
        FontAttributes shown = a;
        shown["data"] = data.substr(0, rest);
        recordTag("print", shown);
    };
    // A unit too large for one line is dropped: the rest of the text is not queued again.
    if (result == TextUnitTooLarge) {
        report(2, "このシナリオブロックは単体で一行に収まらないため無視されます。(" + shownRest + ")");
        recordShown();
        return false;
    }
    report(2, "メッセージレイヤーがあふれました。(" + shownRest + ")");
    setOverflowed();
    const auto* stack = m_fonts.find(m_current);
    // The overflow rule comes from the top of the current layer's font stack, falling back to the
    // layer's own property.
    const std::int32_t overflow = stack && !stack->empty() ? stack->back().overflow : layer.property().overflow;
    // A page rebuilt from its record never turns pages: the record may have
    // been written with other font sizes.
    if (overflow == 0 && !m_replaying) {
        FontAttributes again = a;
        again["data"] = restText;
        // The remaining text is queued behind an @ and an rp, so it prints after that wait on a
        // fresh page.
        queueAfterPageTurn({{"print", std::move(again)}});
    }
    recordShown();
    return false;
}

bool CMessageDisplay::rt(const FontAttributes& a) {
    CTextLayer* layer = currentTextLayer();
    if (!layer) return true;
    // omitblankline is on for any text but "0"; absent, it is off, unlike the switches isOn reads.
    const std::string* omit = find(a, "omitblankline");
    // Like its text, a fast-forwarded line break is only recorded: the text
    // after the target must not start below lines of text never laid out.
    if (!isDebugSkipping()) layer->newLine(omit && *omit != "0");
    if (!m_replaying) recordTag("rt", a);
    return false;
}

bool CMessageDisplay::rp(const FontAttributes& a) {
    Entry* entry = currentEntry();
    if (!entry) return true;
    if (!m_replaying) {
        // Without "backlog" the write-pages setting decides.
        const std::string* write = find(a, "backlog");
        // backlog="0" keeps this page out of the backlog, any other value writes it; absent,
        // writePages decides.
        if (write ? *write != "0" : m_backlogSettings.writePages) {
            if (m_hooks.addBacklogPage)
                m_hooks.addBacklogPage(entry->pageStartFonts, entry->record, m_backlogIncludesFonts);
            const std::string annotation =
                m_hooks.getString ? m_hooks.getString("s.backlog.annotation") : std::string();
            m_backlog->addPage(entry->pageStartFonts, entry->record, m_backlogIncludesFonts, annotation,
                               *entry->layer);
        }
        // The next page's record starts empty, its starting fonts are the stack as it stands, and
        // tags remembered during this page become the next page's start values.
        entry->record.clear();
        if (const auto* stack = m_fonts.find(m_current)) entry->pageStartFonts = *stack;
        for (Remembered& slot : entry->remembered) {
            if (!slot.pending) continue;
            slot.pageStart = std::move(slot.pending);
            slot.pending.reset();
        }
    }
    // While skipping, the text is cleared without out tweens.
    const bool skipping = m_hooks.isSkipping && m_hooks.isSkipping();
    entry->layer->clearText(skipping ? TweenList{} : entry->out);
    return false;
}

bool CMessageDisplay::scein(const FontAttributes& a) {
    Entry* entry = currentEntry();
    if (!entry) return true;
    // The running reveal is reset first, so scein's show tweens and sceout's hide tweens replace
    // it; both tags are recorded for rebuilt pages.
    entry->layer->resetReveal();
    entry->layer->startReveal(entry->show, false);
    if (!m_replaying) recordTag("scein", a);
    return false;
}

bool CMessageDisplay::sceout(const FontAttributes& a) {
    Entry* entry = currentEntry();
    if (!entry) return true;
    entry->layer->resetReveal();
    entry->layer->startReveal(entry->hide, false);
    if (!m_replaying) recordTag("sceout", a);
    return false;
}

CMessageDisplay::TweenList* CMessageDisplay::tweenList(std::string_view type) {
    // Backlog tween types are checked first, so a type the backlog knows never reaches the current
    // layer's lists; an unknown type gives null and scetween does nothing.
    if (TweenList* backlog = m_backlog->tweensNamed(type)) return backlog;
    Entry* entry = currentEntry();
    if (!entry) return nullptr;
    if (type == "in") return &entry->in;
    if (type == "out") return &entry->out;
    if (type == "show") return &entry->show;
    if (type == "hide") return &entry->hide;
    return nullptr;
}

bool CMessageDisplay::scetween(const FontAttributes& a) {
    const std::string mode = value(a, "mode");
    const std::string type = value(a, "type");
    TweenList* list = tweenList(type);
    if (!list) return false;
    if (mode == "init") {
        list->clear();
        return false;
    }
    if (mode != "add") return false;
    // param names one of six properties by its index in this table; a leading "entire" is stripped
    // and sets entire, so entirealpha gives the alpha index with entire set.
    static constexpr std::string_view kParams[] = {"left", "top", "alpha", "xscale", "yscale", "rotate"};
    CTextLayer::CTweenInfo t;
    std::string param = value(a, "param");
    if (param.starts_with("entire")) {
        t.entire = true;
        param.erase(0, 6);
    }
    t.param = CTextLayer::CTweenInfo::None;
    for (std::int32_t i = 0; i < 6; ++i) {
        if (param == kParams[i]) t.param = i;
    }
    // An unknown name leaves param None and drops entire.
    if (t.param == CTextLayer::CTweenInfo::None) t.entire = false;
    t.ease = textTweenEase(value(a, "ease"));
    t.diff = static_cast<float>(std::atof(value(a, "diff").c_str()));
    // diff is scaled to the layer's units: alpha 255 and scale 100 both become 1.0; left, top and
    // rotate stay as given.
    if (t.param == CTextLayer::CTweenInfo::Alpha) t.diff /= 255.0f;
    if (t.param == CTextLayer::CTweenInfo::XScale || t.param == CTextLayer::CTweenInfo::YScale) t.diff /= 100.0f;
    t.delay = std::atoi(value(a, "delay").c_str());
    // time is read from time when present, else from msec; atoi turns absent or bad text into 0.
    t.time = std::atoi(value(a, find(a, "time") ? "time" : "msec").c_str());
    const std::string* random = find(a, "randomdelay");
    t.randomDelay = random && *random != "0";
    // Only in, show and the two backlog _in types count as entering; every other type is marked
    // out.
    t.out = !(type == "in" || type == "show" || type == "backlog_down_in" || type == "backlog_up_in");
    list->push_back(t);
    return false;
}

// ---------------------------------------------------------------- records

void CMessageDisplay::recordTag(std::string_view name, const FontAttributes& attributes) {
    // Records go to the current layer; with none the tag is not recorded.
    if (Entry* entry = currentEntry()) entry->record.push_back({std::string(name), attributes});
}

void CMessageDisplay::rememberTag(RememberedSlot slot, std::string_view name, const FontAttributes& attributes) {
    if (Entry* entry = currentEntry())
        entry->remembered[static_cast<int>(slot)].pending = TextTag{std::string(name), attributes};
}

const CMessageDisplay::PageRecord* CMessageDisplay::pageRecord(std::string_view name) const {
    const auto it = m_layers.find(name);
    return it == m_layers.end() ? nullptr : &it->second.record;
}

const std::deque<CFontProperty>* CMessageDisplay::pageStartFonts(std::string_view name) const {
    const auto it = m_layers.find(name);
    return it == m_layers.end() ? nullptr : &it->second.pageStartFonts;
}

const TextTag* CMessageDisplay::rememberedTag(std::string_view name, RememberedSlot slot, bool pageStart) const {
    const auto it = m_layers.find(name);
    if (it == m_layers.end()) return nullptr;
    const Remembered& r = it->second.remembered[static_cast<int>(slot)];
    // pageStart picks the value in force when the page began; otherwise the latest, which rp may
    // not have promoted yet.
    const std::optional<TextTag>& tag = pageStart ? r.pageStart : r.pending;
    return tag ? &*tag : nullptr;
}

const CMessageDisplay::CGlyphInfo* CMessageDisplay::glyphInfo(std::string_view name) const {
    const auto it = m_layers.find(name);
    return it == m_layers.end() ? nullptr : &it->second.glyph;
}

void CMessageDisplay::report(int level, std::string_view utf8Message) {
    if (m_hooks.report) m_hooks.report(level, utf8Message);
}

void CMessageDisplay::queueAfterPageTurn(std::vector<TextTag> tags) {
    std::vector<TextTag> queued;
    queued.reserve(tags.size() + 2);
    // The given tags run after an @ and an rp, in the order given.
    queued.push_back({"@", {}});
    queued.push_back({"rp", {}});
    for (TextTag& tag : tags) queued.push_back(std::move(tag));
    if (m_hooks.queueNext) m_hooks.queueNext(std::move(queued));
}

void CMessageDisplay::setOverflowed() {
    if (m_hooks.setInt) m_hooks.setInt("s.overflowed", 1);
}

// ---------------------------------------------------------------- waits

bool CMessageDisplay::isTextComplete() {
    CTextLayer* layer = currentTextLayer();
    // With no current layer the text counts as complete.
    return !layer || layer->isRevealDone();
}

void CMessageDisplay::completeText() {
    if (CTextLayer* layer = currentTextLayer()) layer->stopTweens();
}

void CMessageDisplay::revealText(bool skipping) {
    Entry* entry = currentEntry();
    // While skipping, the reveal runs with no in tweens.
    if (entry) entry->layer->startReveal(skipping ? TweenList{} : entry->in, true);
}

std::shared_ptr<IDisplayObject> CMessageDisplay::treeLayer(const std::string& name) const {
    // With no display or an empty name there is no node to find.
    if (!m_display || name.empty()) return nullptr;
    return m_display->getRoot()->findNode(name);
}

void CMessageDisplay::setTreeVisible(const std::string& name, bool visible) {
    if (!m_display || name.empty()) return;
    const auto node = m_display->getRoot()->findNode(name);
    if (!node) return;
    // Both pages: the mark shows now, not after the next flip.
    node->peekForePage()->setVisible(visible);
    node->peekBackPage()->setVisible(visible);
}

bool CMessageDisplay::glyph(const FontAttributes& a) {
    Entry* entry = currentEntry();
    if (!entry) return true;
    CGlyphInfo& g = entry->glyph;
    const std::string* layer = find(a, "layer");
    g.hasLayer = layer != nullptr;
    g.layer = layer ? *layer : std::string();
    // left and top change only when given. Without rplayer the page mark copies the line mark, so
    // glyph layer=a left=10 puts both marks on a at left 10; with rplayer, an absent rpleft or
    // rptop is 0.
    if (find(a, "left")) g.left = std::atoi(value(a, "left").c_str());
    if (find(a, "top")) g.top = std::atoi(value(a, "top").c_str());
    if (const std::string* page = find(a, "rplayer")) {
        g.hasPageLayer = true;
        g.pageLayer = *page;
        g.pageLeft = std::atoi(value(a, "rpleft").c_str());
        g.pageTop = std::atoi(value(a, "rptop").c_str());
    } else {
        g.hasPageLayer = g.hasLayer;
        g.pageLayer = g.layer;
        g.pageLeft = g.left;
        g.pageTop = g.top;
    }
    // homing keeps its value unless given; given, only "0" turns it off.
    if (find(a, "homing")) g.homing = isOn(a, "homing");
    return false;
}

void CMessageDisplay::showClickGlyph(bool) {
    // Skipping shows the same mark: the glyph settings name no other, and a
    // wait whose skip ends before the wait does (the control key let go)
    // must still show the player that it waits.
    if (!m_shownGlyph.empty() || !m_display) return;
    Entry* entry = currentEntry();
    if (!entry) return;
    const CGlyphInfo& g = entry->glyph;
    // The page mark is used when the next tag clears the page, the line mark otherwise.
    const bool page = m_hooks.nextIsPageClear && m_hooks.nextIsPageClear();
    const bool has = page ? g.hasPageLayer : g.hasLayer;
    const std::string& name = page ? g.pageLayer : g.layer;
    if (!has || name.empty()) return;
    const auto node = m_display->getRoot()->findNode(name);
    if (!node) return;
    if (g.homing) {
        // The mark follows the text: its position is an offset from the
        // point after the last character.
        float x = 0, y = 0;
        // glyphPoint gives the point after the last character, taking the mark's width; a layer at
        // 100,400 with a point of 250,60 and offsets 8,0 puts the mark at 358,460.
        entry->layer->glyphPoint(node->getWidth(), x, y);
        const float left = entry->layer->getLeft() + x + static_cast<float>(page ? g.pageLeft : g.left);
        const float top = entry->layer->getTop() + y + static_cast<float>(page ? g.pageTop : g.top);
        for (const auto& p : {node->peekForePage(), node->peekBackPage()}) {
            p->setLeft(left);
            p->setTop(top);
        }
    }
    setTreeVisible(name, true);
    // The node's name is kept, so hideClickGlyph hides this node even if the current layer or its
    // glyph settings change meanwhile.
    m_shownGlyph = name;
}

void CMessageDisplay::hideClickGlyph() {
    if (m_shownGlyph.empty()) return;
    setTreeVisible(m_shownGlyph, false);
    m_shownGlyph.clear();
}

// ---------------------------------------------------------------- hiding and auto mode

void CMessageDisplay::setHideWindows(std::vector<std::string> layers) { m_hideWindows = std::move(layers); }

void CMessageDisplay::setHidden(bool hidden) {
    Entry* entry = currentEntry();
    if (hidden) {
        // The windows' current visibility is saved for setHidden(false) to restore.
        hideLayers(m_hideWindows, m_hiddenWindows);
        if (!entry) return;
        // Links are suspended so hidden text takes no clicks; hover highlights are dropped too.
        entry->layer->suspendLinks();
        entry->layer->resetReveal();
        // Without hide tweens the text goes with its window at once.
        if (entry->hide.empty()) {
            // m_hiddenText holds whether the text was visible, so showing again makes visible only
            // text that was.
            m_hiddenText = entry->layer->getVisible();
            entry->layer->setVisible(false);
        } else {
            entry->layer->startReveal(entry->hide, false);
        }
        return;
    }
    restoreLayers(m_hiddenWindows);
    if (!entry) return;
    // The text is made visible again only if hiding switched it off; the show tweens play in every
    // case.
    if (m_hiddenText) entry->layer->setVisible(true);
    entry->layer->resumeLinks();
    m_hiddenText = false;
    entry->layer->resetReveal();
    entry->layer->startReveal(entry->show, false);
}

void CMessageDisplay::hideLayers(const std::vector<std::string>& names,
                                 std::vector<std::pair<std::string, bool>>& saved) {
    saved.clear();
    for (const std::string& name : names) {
        // A name is looked up as a message layer first, then as a display-tree node; names that
        // are neither are skipped and so are not restored.
        if (CTextLayer* text = findTextLayer(name)) {
            saved.emplace_back(name, text->getVisible());
            text->setVisible(false);
        } else if (const auto node = treeLayer(name)) {
            saved.emplace_back(name, node->getVisible());
            setTreeVisible(name, false);
        }
    }
}

void CMessageDisplay::restoreLayers(std::vector<std::pair<std::string, bool>>& saved) {
    for (const auto& [name, visible] : saved) {
        // A name that is not a message layer is restored as a tree node; setTreeVisible ignores
        // names with no node.
        if (CTextLayer* text = findTextLayer(name)) text->setVisible(visible);
        else setTreeVisible(name, visible);
    }
    saved.clear();
}

void CMessageDisplay::setAutoModeIcon(const std::string* layer) {
    Entry* entry = currentEntry();
    // Null clears the icon; each icon belongs to the layer that was current when it was set.
    if (entry) entry->icon = layer ? CIconInfo{true, *layer} : CIconInfo{};
}

void CMessageDisplay::showAutoModeIcon(bool on) {
    Entry* entry = currentEntry();
    if (entry && entry->icon.hasLayer) setTreeVisible(entry->icon.layer, on);
}

// ---------------------------------------------------------------- links

bool CMessageDisplay::link(const FontAttributes& a) {
    CLinkableTextLayer* layer = currentLinkLayer();
    if (!layer) return true;
    FontAttributes copy = a;
    if (!copy.contains("file") && m_hooks.currentFile) copy["file"] = m_hooks.currentFile();
    // The handler captures its own copy, so it does not depend on the tag's attributes after the
    // call.
    auto handler = [this, copy] {
        if (m_hooks.runLink) m_hooks.runLink(copy);
    };
    if (value(a, "type") == "1") {
        const auto colour = [&](std::string_view name) {
            // Colours are read as hexadecimal and cut to 24 bits: "0xFF8000" and "ff8000" both
            // give 0xFF8000; absent ones are 0.
            return static_cast<std::uint32_t>(std::strtoul(value(a, name).c_str(), nullptr, 16)) & 0xFFFFFF;
        };
        layer->beginColouredLink(handler, {colour("color"), colour("shadowcolor"), colour("outlinecolor")});
    } else {
        layer->beginLink(handler);
    }
    // Recorded with the scenario it jumps into, so that a page built again
    // by a load (in whatever scenario is running then) still leads there.
    if (!m_replaying) recordTag("link", copy);
    return false;
}

bool CMessageDisplay::endLink(const FontAttributes& a) {
    CLinkableTextLayer* layer = currentLinkLayer();
    if (!layer) return true;
    layer->endLink();
    if (!m_replaying) recordTag("/link", a);
    return false;
}

bool CMessageDisplay::enableLinks(const FontAttributes&) {
    // linkreset and linkenable both resume the current layer's links; neither these nor
    // linkdisable is recorded.
    if (CLinkableTextLayer* layer = currentLinkLayer()) layer->resumeLinks();
    return false;
}

bool CMessageDisplay::disableLinks(const FontAttributes&) {
    if (CLinkableTextLayer* layer = currentLinkLayer()) layer->suspendLinks();
    return false;
}

bool CMessageDisplay::updateLinks() {
    CLinkableTextLayer* layer = currentLinkLayer();
    const bool links = layer && !layer->links().empty();
    // The pointer is not read when the current layer has no links and the layer view is not bound.
    if ((!links && !m_backlog->isBound()) || !m_hooks.pointer) return false;
    float x = 0, y = 0;
    bool clicked = false;
    m_hooks.pointer(x, y, clicked);
    // The layers' world matrices are in window pixels.
    if (m_display) {
        // Pointer coordinates are scaled and offset into window pixels: scale 2 with offset 40
        // turns x 100 into 240.
        x = x * m_display->getScale() + m_display->getOffsetX();
        y = y * m_display->getScale() + m_display->getOffsetY();
    }
    // A click on a page of the layer view says its voices again; the click
    // goes on to whatever else it meant.
    if (clicked && m_backlog->isBound())
        if (const int page = m_backlog->pageAt(x, y); page >= 0) replayVoices(std::size_t(page));
    // A click on the layer view still reaches the links; the result is true only when a link took
    // the click.
    return links && layer->updateLinks(x, y, clicked);
}

// ---------------------------------------------------------------- queries

bool CMessageDisplay::textExtent(float& width, float& height, float& lastLine) {
    CTextLayer* layer = currentTextLayer();
    // The outputs are filled only when there is a current layer; false leaves them as they were.
    if (!layer) return false;
    width = layer->getTextWidth();
    height = layer->getTextHeight();
    lastLine = layer->getLastLineWidth();
    return true;
}

bool CMessageDisplay::pageTags(std::string_view name, bool withFonts, std::vector<std::string>& texts) {
    const auto it = m_layers.find(name);
    if (it == m_layers.end()) return false;
    const TextEncoding encoding = it->second.layer->getEncoding();
    // With fonts, one font tag per page-start stack entry comes first, bottom of the stack first,
    // then each recorded tag as recordText writes it.
    if (withFonts)
        for (const CFontProperty& font : it->second.pageStartFonts) texts.push_back(font.toTagText());
    for (const TextTag& tag : it->second.record) texts.push_back(recordText(tag, encoding));
    return true;
}

// ---------------------------------------------------------------- tag table

void CMessageDisplay::registerTags(const std::function<void(std::string_view, TagHandler)>& registerTag) {
    using Member = bool (CMessageDisplay::*)(const FontAttributes&);
    // linkreset and linkenable share one handler.
    static constexpr std::pair<std::string_view, Member> kTags[] = {
        {"print", &CMessageDisplay::print},     {"rt", &CMessageDisplay::rt},
        {"rp", &CMessageDisplay::rp},           {"scein", &CMessageDisplay::scein},
        {"sceout", &CMessageDisplay::sceout},   {"scetween", &CMessageDisplay::scetween},
        {"chgmsg", &CMessageDisplay::chgmsg},   {"/chgmsg", &CMessageDisplay::endChgmsg},
        {"glyph", &CMessageDisplay::glyph},     {"link", &CMessageDisplay::link},
        {"/link", &CMessageDisplay::endLink},   {"linkreset", &CMessageDisplay::enableLinks},
        {"linkenable", &CMessageDisplay::enableLinks}, {"linkdisable", &CMessageDisplay::disableLinks},
        {"backlog", &CMessageDisplay::backlogTag},     {"writebacklog", &CMessageDisplay::writebacklog},
        {"backloglayer", &CMessageDisplay::backloglayer},
    };
    for (const auto& [name, member] : kTags) {
        // Each handler sets m_replaying for the length of the call, so the members know a replayed
        // tag, and clears it afterwards; the members' return values are dropped.
        registerTag(name, [this, member = member](const FontAttributes& a, bool replay) {
            m_replaying = replay;
            (this->*member)(a);
            m_replaying = false;
        });
    }
    for (const auto& [name, member] : CTextTags::handlers()) {
        // The text tags' handlers run on m_textTags under the same replay flag.
        registerTag(name, [this, member = member](const FontAttributes& a, bool replay) {
            m_replaying = replay;
            (m_textTags.*member)(a);
            m_replaying = false;
        });
    }
}

}  // namespace selvane
