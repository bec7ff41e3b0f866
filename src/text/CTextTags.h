#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/CFontStacks.h"
#include "text/ITextTagHost.h"

namespace selvane {

// The tags that change how the current message layer sets its text: fonts
// and the font stack, line-breaking sets, hanging indents, word parts and
// ruby. Each handler returns true on failure (already reported).
class CTextTags {
public:
    CTextTags(CFontStacks& fonts, ITextTagHost& host) : m_fonts(fonts), m_host(host) {}

    bool font(const FontAttributes& a);
    bool endFont(const FontAttributes& a);
    bool fontinit(const FontAttributes& a);
    bool fontdefault(const FontAttributes& a);
    bool prohibit(const FontAttributes& a);
    bool indent(const FontAttributes& a);
    bool wordparts(const FontAttributes& a);
    bool ruby(const FontAttributes& a);
    bool endRuby(const FontAttributes& a);

    // Between `ruby` and `/ruby` printed text collects here instead of in
    // the layer.
    bool isRubyOpen() const { return m_rubyOpen; }
    void appendRubyBody(std::string_view text) { m_rubyBody.append(text); }
    const std::string& rubyBody() const { return m_rubyBody; }

    using Handler = bool (CTextTags::*)(const FontAttributes&);
    // Every tag name with its handler, for the runner's tag table.
    static const std::vector<std::pair<std::string_view, Handler>>& handlers();

private:
    void record(std::string_view name, const FontAttributes& a);
    std::string value(const FontAttributes& a, std::string_view name) const;

    CFontStacks& m_fonts;
    ITextTagHost& m_host;
    bool m_rubyOpen = false;
    std::string m_rubyBody, m_rubyReading;
};

}  // namespace selvane
