// Laying out a 400-character Japanese page with ruby, and arranging it again
// after the whole-layer anchor moves. Glyphs come from a warm hash-map cache
// keyed as the glyph atlas keys them (face, three colours, code/size/style),
// so the ratio to BM_GlyphCacheLookup shows the layout's own cost per glyph.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>

#include "display/CGdiRenderer.h"
#include "render/CSurface.h"
#include "text/CTextLayer.h"

namespace {

using namespace selvane;

// Glyph key in the shape the atlas uses: the defaulted equality compares all five fields, and word
// packs code, size and style into one value.
struct Key {
    std::string face;
    std::uint32_t colour, shadow, outline, word;
    bool operator==(const Key&) const = default;
};
// Starts from the face's string hash, then for each of the four words in turn multiplies by
// 1000003 and XORs the word in.
struct KeyHash {
    std::size_t operator()(const Key& k) const {
        std::size_t h = std::hash<std::string>()(k.face);
        for (std::uint32_t v : {k.colour, k.shadow, k.outline, k.word}) h = h * 1000003u ^ v;
        return h;
    }
};

// A glyph source whose every glyph is already cached: one lookup a request.
class WarmGlyphCache : public IGlyphSource {
public:
    // Keeps the face, the size and the style bits (bold 1, italic 2) for the key of later
    // requests; the last two flags are ignored.
    bool setFont(const std::string& face, std::uint8_t size, bool bold, bool italic, bool, bool) override {
        m_face = face;
        m_size = size;
        m_style = static_cast<std::uint8_t>((bold ? 1 : 0) | (italic ? 2 : 0));
        return false;
    }
    void setShadowOutline(bool, bool) override {}
    std::string getFaceName() const override { return m_face; }
    std::uint8_t getSize() const override { return m_size; }
    std::uint8_t getStyle() const override { return m_style; }
    void setEncoding(TextEncoding) override {}
    GlyphSurface getGlyph(std::uint16_t code, std::uint32_t colour, std::uint32_t shadow,
                          std::uint32_t outline) override {
        // The member key is overwritten on each request rather than built anew.
        m_key.face = m_face;
        m_key.colour = colour, m_key.shadow = shadow, m_key.outline = outline;
        // Code in the low 16 bits, size in bits 16 to 23, style from bit 24: code 0x3042 at size
        // 20, style 0, gives 0x00143042.
        m_key.word = code | static_cast<std::uint32_t>(m_size) << 16 | static_cast<std::uint32_t>(m_style) << 24;
        auto it = m_cache.find(m_key);
        // A key's first request inserts a surface on the shared page, half the size wide below
        // 0x80 and full size otherwise (10 × 20 or 20 × 20 at size 20); every later request is a
        // plain hit.
        if (it == m_cache.end()) {
            const int width = code < 0x80 ? m_size / 2 : m_size;
            it = m_cache.emplace(m_key, GlyphSurface{m_page, TRect<int>(0, 0, width, m_size)}).first;
        }
        return it->second;
    }

private:
    std::string m_face;
    std::uint8_t m_size = 0, m_style = 0;
    Key m_key;
    std::unordered_map<Key, GlyphSurface, KeyHash> m_cache;
    // Every cached glyph points at this one surface.
    std::shared_ptr<ISurface> m_page = std::make_shared<CSurface>();
};

const char* const kSentence = "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。"
                              "何でも薄暗いじめじめした所でニャーニャー泣いていた事だけは記憶している。"
                              "「吾輩はここで始めて人間というものを見た」、しかもあとで聞くとそれは書生という"
                              "人間中で一番獰悪な種族であったそうだ。";

// UTF-8 text, a 640 × 480 renderer, 20-point body text and 8-point ruby.
struct PageFixture {
    PageFixture() {
        setTextEncoding(TextEncoding::Utf8);
        renderer->initializeWithSize(640, 480);
        CFontProperty p = layer.property();
        p.size = 20;
        p.rubySize = 8;
        layer.setProperty(p);
    }
    // 400 body characters: sentences with a ruby word every 40 characters.
    void writePage() {
        // Clearing first makes each call lay out a fresh page instead of appending to the last
        // one.
        layer.clearText();
        std::u32string text;
        int written = 0, sentenceAt = 0;
        const std::string sentence = kSentence;
        while (written < 400) {
            // Ruby words land at 0, 40, …, 360 because each adds 2 and the single characters after
            // it bring the count back to a multiple of 40: 10 ruby words (20 characters) and 380
            // single characters.
            if (written % 40 == 0) {
                layer.addWord("漢字", "かんじ");
                written += 2;
                continue;
            }
            // Takes one whole character's bytes so a multibyte character is never split.
            const std::size_t length = characterLength(sentence, sentenceAt, TextEncoding::Utf8);
            layer.addText(std::string_view(sentence).substr(sentenceAt, length));
            // Wraps to the start when the sentence runs out.
            sentenceAt = (sentenceAt + static_cast<int>(length)) % static_cast<int>(sentence.size());
            ++written;
        }
        // Arranging is inside writePage, so the layout benchmark times it too.
        layer.arrange();
    }

    std::shared_ptr<CGdiRenderer> renderer = std::make_shared<CGdiRenderer>();
    std::shared_ptr<WarmGlyphCache> glyphs = std::make_shared<WarmGlyphCache>();
    // Members are built in declaration order, so renderer and glyphs must stay declared above the
    // layer that takes them.
    CTextLayer layer{glyphs, renderer};
};

void BM_GlyphCacheLookup(benchmark::State& state) {
    WarmGlyphCache cache;
    cache.setFont("Face", 20, false, false, false, false);
    // The first call fills the cache, so the timed loop measures hits only.
    benchmark::DoNotOptimize(cache.getGlyph(0x3042, 0xFFFFFF, 0, 0));
    for (auto _ : state) benchmark::DoNotOptimize(cache.getGlyph(0x3042, 0xFFFFFF, 0, 0));
}
BENCHMARK(BM_GlyphCacheLookup);

// Goal: at most 300 µs a page.
void BM_LayOutJapanesePageWithRuby(benchmark::State& state) {
    PageFixture page;
    page.writePage();  // warms the cache
    for (auto _ : state) page.writePage();
    // Reports the character count of the last page laid out.
    state.counters["chars"] = static_cast<double>(page.layer.charCount());
}
BENCHMARK(BM_LayOutJapanesePageWithRuby)->Unit(benchmark::kMicrosecond);

// Goal: at most 50 µs a page.
void BM_RearrangeAfterAnchorChange(benchmark::State& state) {
    PageFixture page;
    page.writePage();
    CFontProperty p = page.layer.property();
    p.anchorCenter = false;
    float anchor = 0;
    for (auto _ : state) {
        // Alternates 100 and 0 so every setProperty really changes the anchor; only the
        // rearrangement is timed, not rewriting the text.
        p.entireAnchorX = anchor = anchor == 0 ? 100.0f : 0.0f;
        page.layer.setProperty(p);
        page.layer.arrange();
    }
}
BENCHMARK(BM_RearrangeAfterAnchorChange)->Unit(benchmark::kMicrosecond);

}  // namespace
