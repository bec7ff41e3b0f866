// Scenario text of any bytes laid out in every encoding, with the first byte
// choosing the layer's rules: no unit may read past the text, no block may be
// lost or counted twice, and the layout must stay inside its own rules.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "render/CSurface.h"
#include "text/CTextLayer.h"

namespace {

using namespace selvane;

class FixedGlyphs : public IGlyphSource {
public:
    bool setFont(const std::string& face, std::uint8_t size, bool, bool, bool, bool) override {
        m_face = face;
        m_size = size;
        return false;
    }
    void setShadowOutline(bool, bool) override {}
    std::string getFaceName() const override { return m_face; }
    std::uint8_t getSize() const override { return m_size; }
    std::uint8_t getStyle() const override { return 0; }
    void setEncoding(TextEncoding) override {}
    GlyphSurface getGlyph(std::uint16_t code, std::uint32_t, std::uint32_t, std::uint32_t) override {
        if (code == 0 || code % 7 == 0) return {};
        return {m_page, TRect<int>(0, 0, code < 0x80 ? m_size / 2 : m_size, m_size)};
    }

private:
    std::string m_face;
    std::uint8_t m_size = 0;
    std::shared_ptr<ISurface> m_page = std::make_shared<CSurface>();
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::uint8_t rules = data[0];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    for (TextEncoding encoding : {TextEncoding::ShiftJis, TextEncoding::EucJp, TextEncoding::Utf8}) {
        setTextEncoding(encoding);
        CTextLayer layer(std::make_shared<FixedGlyphs>(), nullptr);
        CFontProperty p = layer.property();
        p.width = 40.0f + static_cast<float>(rules & 0x3) * 30.0f;
        p.height = 120;
        p.size = 12;
        p.hung = (rules & 0x4) != 0;
        p.align = (rules >> 3) & 0x3;
        p.vertical = (rules & 0x20) != 0;
        layer.setProperty(p);
        if (rules & 0x40) layer.setWordParts({"-", "\x81\x5B", "ー"});
        if (rules & 0x80) layer.setIndent({{"(", ")"}, {"「", "」"}}, 0, true);
        std::size_t rest = 0;
        for (std::size_t from = 0; from < text.size();) {
            const std::int32_t result = layer.addText(text.substr(from), &rest);
            if (result >= 0) break;
            if (rest > text.size() - from) std::abort();
            // Skip the unit as the message display would (after a page turn
            // for a full layer).
            if (result == TextLayerFull) layer.clearText();
            from += rest + characterLength(text, from + rest, encoding);
        }
        if (static_cast<int>(rules) % 3 == 0) layer.addWord(text.substr(0, 12), text.substr(0, 5));
        layer.arrange();
        std::int32_t placed = 0;
        for (const auto& line : layer.lines()) placed += line->charCount;
        if (placed > layer.charCount()) std::abort();
    }
    setTextEncoding(TextEncoding::Utf8);
    return 0;
}
