// The message display's side of the backlog: its tags, the message-layer
// view the runner's backlog mode drives, and the var tag's queries.

#include <cstdlib>

#include "display/CDisplayManager.h"
#include "display/CSelvaneLayer.h"
#include "render/IGraphicsRenderer.h"
#include "text/CMessageDisplay.h"

namespace selvane {

namespace {

const std::string* find(const FontAttributes& a, std::string_view name) {
    const auto it = a.find(name);
    return it == a.end() ? nullptr : &it->second;
}

std::vector<std::string> splitNames(const std::string& text) {
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        if (comma > start) names.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    return names;
}

}  // namespace

TRect<float> CMessageDisplay::viewRect() const {
    if (!m_display || !m_display->getRenderer()) return {};
    const float x = m_display->getOffsetX(), y = m_display->getOffsetY();
    const auto& renderer = *m_display->getRenderer();
    return TRect<float>(x, y, float(renderer.getWidth()) - 2 * x, float(renderer.getHeight()) - 2 * y);
}

const CMessageDisplay::CIconInfo* CMessageDisplay::backlogLayer(std::string_view name) const {
    const auto it = m_layers.find(name);
    return it == m_layers.end() || !it->second.backlogLayer.hasLayer ? nullptr : &it->second.backlogLayer;
}

// ---------------------------------------------------------------- tags

bool CMessageDisplay::backlogTag(const FontAttributes& a) {
    BacklogSettings& settings = m_backlogSettings;
    const std::string* allow = find(a, "allow");
    settings.allowed = !allow || *allow != "0";
    if (const std::string* fonts = find(a, "includefont")) m_backlogIncludesFonts = *fonts != "0";
    if (const std::string* name = find(a, "messagelayer")) {
        settings.layerName = *name;
        // Made like chgmsg makes it (unattached), but the current layer stays.
        if (!m_layers.contains(*name)) {
            const std::string current = m_current;
            select(*name, nullptr);
            m_current = current;
        }
    }
    if (Entry* entry = currentEntry()) {
        const std::string* layer = find(a, "layer");
        entry->backlogLayer = layer ? CIconInfo{true, *layer} : CIconInfo{};
    }
    if (const std::string* hide = find(a, "hide")) settings.hidden = splitNames(*hide);
    if (const std::string* clear = find(a, "clear"); clear && *clear != "0") m_backlog->clear();
    return false;
}

bool CMessageDisplay::writebacklog(const FontAttributes& a) {
    const std::string* mode = find(a, "mode");
    m_backlogSettings.writePages = mode && *mode != "0";
    return false;
}

bool CMessageDisplay::backloglayer(const FontAttributes& a) {
    BacklogSettings& settings = m_backlogSettings;
    CBackLog& backlog = *m_backlog;
    if (const std::string* id = find(a, "id")) settings.layerName = *id;
    if (const std::string* write = find(a, "write"); write && !write->empty()) settings.writePages = *write != "0";
    if (const std::string* fonts = find(a, "includefont"); fonts && !fonts->empty())
        m_backlogIncludesFonts = *fonts != "0";
    const auto margin = [&a](std::string_view name, float current) {
        const std::string* text = find(a, name);
        return text ? static_cast<float>(std::atof(text->c_str())) : current;
    };
    backlog.setMargins(margin("set_margin_top", backlog.marginTop()), margin("set_margin_middle", backlog.marginMiddle()),
                       margin("set_margin_bottom", backlog.marginBottom()));
    if (const std::string* bind = find(a, "bind")) {
        if (*bind != "0") {
            if (!backlog.isBound()) {
                backlog.bind();
                if (m_display) {
                    auto node = std::make_shared<CSelvaneLayer>(m_display->getRenderer(), m_display->getSurfaceManager(),
                                                                NodeDisplay, m_backlog);
                    node->setSinglePage(true);
                    m_display->getRoot()->setNode(settings.layerName, node);
                }
            }
        } else {
            if (m_display) m_display->getRoot()->setNode(settings.layerName, nullptr);
            backlog.unbind();
        }
    }
    if (const std::string* clear = find(a, "clear"); clear && *clear != "0" && backlog.firstShown() < 0) backlog.clear();
    const auto setInt = [this](const std::string* name, int value) {
        if (name && m_hooks.setInt) m_hooks.setInt(*name, value);
    };
    setInt(find(a, "get_page_size"), int(backlog.pageCount()));
    setInt(find(a, "get_displayed_page_min"), backlog.firstShown());
    setInt(find(a, "get_displayed_page_max"), backlog.lastShown());
    setInt(find(a, "get_scroll_max"), int(backlog.scrollMax()));
    if (const std::string* page = find(a, "page")) {
        const int n = std::atoi(page->c_str());
        if (n >= 0 && std::size_t(n) < backlog.pageCount()) {
            if (const std::string* name = find(a, "get_page_annotation"); name && m_hooks.setString)
                m_hooks.setString(*name, backlog.page(std::size_t(n)).annotation);
            setInt(find(a, "get_page_offset"), int(backlog.pageOffset(std::size_t(n))));
        }
    }
    return false;
}

// ---------------------------------------------------------------- the message-layer view

bool CMessageDisplay::backlogHasPages() { return m_backlogSettings.allowed && m_backlog->pageCount() > 0; }

bool CMessageDisplay::openBacklog() {
    if (!backlogHasPages() || m_backlogViewOpen) return true;
    const std::string& name = m_backlogSettings.layerName;
    if (!m_layers.contains(name)) {
        const std::string current = m_current;
        select(name, nullptr);
        m_current = current;
    }
    Entry& target = m_layers.find(name)->second;
    const auto& stack = m_fonts.stack(name);
    const CFontProperty base = stack.empty() ? target.layer->property() : stack.back();
    if (m_backlog->openView(target.layer, base)) return true;
    m_backlogViewOpen = true;
    hideLayers(m_backlogSettings.hidden, m_backlogHidden);
    // The click-wait mark belongs to the page being read, not to the past.
    if (!m_shownGlyph.empty()) setTreeVisible(m_shownGlyph, false);
    if (Entry* current = currentEntry()) {
        current->layer->suspendLinks();
        if (current->backlogLayer.hasLayer && !current->backlogLayer.layer.empty()) {
            m_backlogShownLayer = current->backlogLayer.layer;
            setTreeVisible(m_backlogShownLayer, true);
        }
    }
    return false;
}

bool CMessageDisplay::stepBacklog(bool back, bool forward) { return m_backlog->step(back, forward); }

void CMessageDisplay::closeBacklog() {
    if (!m_backlogViewOpen) return;
    m_backlogViewOpen = false;
    m_backlog->closeView();
    restoreLayers(m_backlogHidden);
    if (!m_shownGlyph.empty()) setTreeVisible(m_shownGlyph, true);
    if (!m_backlogShownLayer.empty()) setTreeVisible(m_backlogShownLayer, false);
    m_backlogShownLayer.clear();
    if (Entry* current = currentEntry()) {
        current->layer->resumeLinks();
        current->layer->resetReveal();
        current->layer->startReveal(current->show, false);
    }
}

void CMessageDisplay::replayBacklogVoice() {
    if (m_backlog->isViewOpen()) replayVoices(std::size_t(m_backlog->viewPage()));
}

void CMessageDisplay::replayVoices(std::size_t page) {
    if (!m_hooks.playVoice) return;
    for (const TextTag& voice : m_backlog->voiceTags(page)) m_hooks.playVoice(voice);
}

// ---------------------------------------------------------------- queries

bool CMessageDisplay::backlogPageTags(std::uint32_t page, bool withFonts, std::vector<std::string>& texts) {
    if (page >= m_backlog->pageCount()) return false;
    if (withFonts)
        for (const CFontProperty& font : m_backlog->pageFonts(page)) texts.push_back(font.toTagText());
    for (const TextTag& tag : m_backlog->pageRecord(page)) texts.push_back(recordText(tag, textEncoding()));
    return true;
}

}  // namespace selvane
