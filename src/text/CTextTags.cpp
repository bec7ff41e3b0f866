/*
 * Handlers for the text-setting tags, each acting on the host's current text layer: it reads its
 * attributes, changes the layer (font property, line-breaking sets, indent pairs, word parts or
 * one ruby word), records the tag unless the host is replaying, and returns true when there is no
 * layer or a pairing error was reported. Font tags keep a stack per layer name in the shared font
 * stacks, and its top matches the layer property. Between ruby and /ruby this object holds the
 * open flag, body and reading, so the pair must arrive in that order.
 */
#include "text/CTextTags.h"

#include <cstdlib>

#include "files/CharacterSet.h"
#include "text/CTextLayer.h"
#include "text/TextCharacters.h"

namespace selvane {

// A function-local static, so the table is built once, on the first call.
const std::vector<std::pair<std::string_view, CTextTags::Handler>>& CTextTags::handlers() {
    static const std::vector<std::pair<std::string_view, Handler>> table = {
        {"font", &CTextTags::font},           {"/font", &CTextTags::endFont},
        {"fontinit", &CTextTags::fontinit},   {"fontdefault", &CTextTags::fontdefault},
        {"prohibit", &CTextTags::prohibit},   {"indent", &CTextTags::indent},
        {"wordparts", &CTextTags::wordparts}, {"ruby", &CTextTags::ruby},
        {"/ruby", &CTextTags::endRuby},
    };
    return table;
}

// Tags run again while a record is replayed are not written to the record a second time.
void CTextTags::record(std::string_view name, const FontAttributes& a) {
    if (!m_host.isReplaying()) m_host.recordTag(name, a);
}

// A missing attribute gives an empty string, so splitCharacters sees empty input and atoi returns
// 0.
std::string CTextTags::value(const FontAttributes& a, std::string_view name) const {
    const auto it = a.find(name);
    return it == a.end() ? std::string() : it->second;
}

bool CTextTags::font(const FontAttributes& a) {
    CTextLayer* layer = m_host.currentTextLayer();
    if (!layer) return true;
    // Attributes are applied to a copy of the current property, so only the attributes given
    // change.
    CFontProperty copy = layer->property();
    copy.apply(a);
    layer->setProperty(copy);
    auto& stack = m_fonts.stack(m_host.currentLayerName());
    const auto keep = a.find("stack");
    // stack="0" overwrites the top entry instead of pushing, so the matching /font returns to the
    // entry below it; on an empty stack the copy is pushed anyway.
    if (!stack.empty() && keep != a.end() && keep->second == "0") stack.back() = copy;
    else stack.push_back(copy);
    record("font", a);
    return false;
}

bool CTextTags::endFont(const FontAttributes& a) {
    CTextLayer* layer = m_host.currentTextLayer();
    if (!layer) return true;
    auto& stack = m_fonts.stack(m_host.currentLayerName());
    // The bottom entry is the base font, so with fewer than two entries no font tag is open and
    // the layer is left unchanged.
    if (stack.size() < 2) {
        m_host.report(1, "対になるfontタグが見つかりません。");
        return true;
    }
    stack.pop_back();
    layer->setProperty(stack.back());
    record("/font", a);
    return false;
}

bool CTextTags::fontinit(const FontAttributes& a) {
    CTextLayer* layer = m_host.currentTextLayer();
    if (!layer) return true;
    layer->setProperty(m_fonts.defaultFont());
    auto& stack = m_fonts.stack(m_host.currentLayerName());
    // Leaves exactly one entry, the default font, which is also what the layer now uses.
    stack.clear();
    stack.push_back(m_fonts.defaultFont());
    record("fontinit", a);
    return false;
}

bool CTextTags::fontdefault(const FontAttributes& a) {
    // Changes only the default used by later fontinit calls; the current layer and stacks stay as
    // they are, and nothing is recorded.
    m_fonts.defaultFont().apply(a);
    return false;
}

bool CTextTags::prohibit(const FontAttributes& a) {
    CTextLayer* layer = m_host.currentTextLayer();
    if (!layer) return true;
    const TextEncoding encoding = layer->getEncoding();
    layer->setProhibit(splitCharacters(value(a, "head"), encoding), splitCharacters(value(a, "foot"), encoding));
    record("prohibit", a);
    m_host.rememberTag(ITextTagHost::RememberedSlot::Prohibit, "prohibit", a);
    return false;
}

bool CTextTags::indent(const FontAttributes& a) {
    CTextLayer* layer = m_host.currentTextLayer();
    if (!layer) return true;
    const std::vector<std::string> characters = splitCharacters(value(a, "pair"), layer->getEncoding());
    std::map<std::string, std::string, std::less<>> pairs;
    // Opening and closing characters alternate; an odd last one has no partner.
    for (std::size_t i = 0; i + 1 < characters.size(); i += 2) pairs[characters[i]] = characters[i + 1];
    const auto nest = a.find("nest");
    // range is 0 when missing or not numeric; nest is false when the attribute is missing or
    // equals "0".
    layer->setIndent(std::move(pairs), std::atoi(value(a, "range").c_str()), nest != a.end() && nest->second != "0");
    record("indent", a);
    m_host.rememberTag(ITextTagHost::RememberedSlot::IndentOrWordParts, "indent", a);
    return false;
}

bool CTextTags::wordparts(const FontAttributes& a) {
    CTextLayer* layer = m_host.currentTextLayer();
    if (!layer) return true;
    const std::vector<std::string> characters = splitCharacters(value(a, "parts"), layer->getEncoding());
    layer->setWordParts(CTextLayer::StringSet(characters.begin(), characters.end()));
    record("wordparts", a);
    m_host.rememberTag(ITextTagHost::RememberedSlot::IndentOrWordParts, "wordparts", a);
    return false;
}

bool CTextTags::ruby(const FontAttributes& a) {
    // A nested ruby is refused, and the open one keeps its body and reading.
    if (m_rubyOpen) {
        m_host.report(1, "rubyタグは二重にできません。");
        return true;
    }
    m_rubyOpen = true;
    m_rubyBody.clear();
    m_rubyReading = value(a, "text");
    record("ruby", a);
    return false;
}

bool CTextTags::endRuby(const FontAttributes& a) {
    // The recorded /ruby carries body and reading: a page rebuilt from its
    // record places the unit from them whatever was printed before it.
    const bool replayed = m_host.isReplaying() && a.contains("body");
    // Without an open ruby there is no body to place: placing an empty
    // unit with a stale reading would put ruby over nothing.
    if (!m_rubyOpen && !replayed) {
        m_host.report(1, "対になるrubyタグが見つかりません。");
        return true;
    }
    const std::string body = replayed ? value(a, "body") : m_rubyBody;
    const std::string reading = replayed ? value(a, "text") : m_rubyReading;
    // The ruby is closed before placing, so a placement failure does not leave it open.
    m_rubyOpen = false;
    FontAttributes recorded = a;
    recorded["body"] = body;
    recorded["text"] = reading;
    // While debug skipping, the word is only recorded and never placed.
    if (m_host.isDebugSkipping()) {
        record("/ruby", recorded);
        return false;
    }
    CTextLayer* layer = m_host.currentTextLayer();
    if (!layer) return true;
    const std::int32_t result = layer->addWord(body, reading);
    const std::string shown = engineToUtf8(body, layer->getEncoding());
    if (result == TextUnitTooLarge) {
        m_host.report(2, "このシナリオブロックは単体で一行に収まらないため無視されます。(" + shown + ")");
    } else if (result == TextLayerFull) {
        m_host.report(2, "メッセージレイヤーがあふれました。(" + shown + ")");
        m_host.setOverflowed();
        const auto* stack = m_fonts.find(m_host.currentLayerName());
        // The overflow setting comes from the top of this layer name's font stack, falling back to
        // the layer's own property when the stack is missing or empty.
        const std::int32_t overflow = stack && !stack->empty() ? stack->back().overflow : layer->property().overflow;
        // A page rebuilt from its record never turns pages: the record was
        // written with the font sizes of the game that saved it.
        if (overflow == 0 && !m_host.isReplaying()) {
            // The unit was not shown, so this page does not record it; the
            // next page's record begins with the whole ruby word.
            m_host.queueAfterPageTurn({{"ruby", {{"text", reading}}}, {"print", {{"data", body}}}, {"/ruby", a}});
            return false;
        }
    }
    // A unit too large for any line, or an overflow with a nonzero setting, is still recorded with
    // its body and reading.
    record("/ruby", recorded);
    return false;
}

}  // namespace selvane
