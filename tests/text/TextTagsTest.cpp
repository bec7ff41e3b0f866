/*
 * Drives the font, prohibit, indent, word-part and ruby tags of CTextTags against a fake host. The
 * fake host offers one current text layer named message1 and logs everything the tags report,
 * record, remember or queue. CFontStacks holds each layer's font stack and the defaults. The
 * fixture resets it, and each tag then edits the stack and applies the result to the host's layer.
 * Tag methods return false on success. On failure they return true and report through the host. A
 * host that says it is replaying gets nothing recorded. A ruby word is opened by ruby, given its
 * body by appendRubyBody, and placed whole by endRuby. If it overflows, it is queued again for the
 * next page.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "text/CTextLayer.h"
#include "text/CTextTags.h"
#include "text/FakeGlyphSource.h"

namespace selvane {
namespace {

// The message display as the tags see it: one current message layer.
class FakeMessageLayers : public ITextTagHost {
public:
    FakeMessageLayers() {
        setTextEncoding(TextEncoding::Utf8);
        CFontProperty p = layer.property();
        p.face = p.rubyFace = "Face";
        p.width = 100;
        p.size = 20;
        p.rubySize = 10;
        layer.setProperty(p);
    }
    CTextLayer* currentTextLayer() override { return &layer; }
    // CFontStacks keys its stacks by this name, which is why stack() looks up "message1".
    std::string currentLayerName() const override { return "message1"; }
    bool isReplaying() const override { return replaying; }
    // Names go to recorded and name-attribute pairs go to records, so a test can replay the page
    // from the records.
    void recordTag(std::string_view name, const FontAttributes& a) override {
        recorded.emplace_back(name);
        records.emplace_back(name, a);
    }
    // Two slots, indexed by RememberedSlot. Each new tag overwrites its slot's name.
    void rememberTag(RememberedSlot slot, std::string_view name, const FontAttributes&) override {
        remembered[static_cast<int>(slot)] = name;
    }
    // Each report is stored as "level:message" for exact comparison.
    void report(int level, std::string_view message) override {
        reports.push_back(std::to_string(level) + ":" + std::string(message));
    }
    // The tags are moved into queuedTags after their names are copied into queued.
    void queueAfterPageTurn(std::vector<TextTag> tags) override {
        for (TextTag& tag : tags) {
            queued.push_back(tag.name);
            queuedTags.push_back(std::move(tag));
        }
    }
    void setOverflowed() override { overflowed = true; }

    std::shared_ptr<test::FakeGlyphSource> glyphs = std::make_shared<test::FakeGlyphSource>();
    CTextLayer layer{glyphs, nullptr};
    bool replaying = false;
    std::vector<std::string> recorded, reports, queued;
    std::vector<std::pair<std::string, FontAttributes>> records;
    std::vector<TextTag> queuedTags;
    std::string remembered[2];
    bool overflowed = false;
};

struct TagsFixture : ::testing::Test {
    // reset restores the default font (size 24, as a test below shows) and drops any per-layer
    // stack.
    TagsFixture() { fonts.reset(); }
    CFontStacks fonts;
    FakeMessageLayers host;
    // tags keeps fonts and host, which are declared above it and so built first.
    CTextTags tags{fonts, host};
    const std::deque<CFontProperty>& stack() { return fonts.stack("message1"); }
};

TEST_F(TagsFixture, FontPushesAndEndFontReturnsToTheFontBelow) {
    tags.fontinit({});
    // font returns false on success and pushes a second entry onto message1's stack.
    EXPECT_FALSE(tags.font({{"size", "30"}}));
    EXPECT_EQ(host.layer.property().size, 30);
    EXPECT_EQ(stack().size(), 2u);
    EXPECT_FALSE(tags.endFont({}));
    // After the pop, the layer's property equals the default font again, including the default
    // face kDefaultFaceSjis.
    EXPECT_EQ(host.layer.property(), fonts.defaultFont());
    EXPECT_EQ(host.layer.property().face, kDefaultFaceSjis);
    EXPECT_EQ(host.recorded, (std::vector<std::string>{"fontinit", "font", "/font"}));
    EXPECT_TRUE(host.reports.empty());
}

TEST_F(TagsFixture, FontWithStackZeroReplacesTheTopSoEndFontHasNothingToPop) {
    tags.fontinit({});
    // With stack 0 the top entry is replaced rather than pushed, so the stack keeps one entry.
    tags.font({{"size", "30"}, {"stack", "0"}});
    EXPECT_EQ(stack().size(), 1u);
    EXPECT_EQ(stack().back().size, 30);
    // Nothing can be popped, so endFont returns true and reports at level 1. The layer stays at
    // size 30 and /font is not recorded.
    EXPECT_TRUE(tags.endFont({}));
    EXPECT_EQ(host.reports, std::vector<std::string>{"1:対になるfontタグが見つかりません。"});
    EXPECT_EQ(host.layer.property().size, 30);
    EXPECT_EQ(host.recorded, (std::vector<std::string>{"fontinit", "font"}));
}

TEST_F(TagsFixture, FontOnAnEmptyStackPushesEvenWithStackZero) {
    // On an empty stack the entry is pushed anyway. The colour value is parsed as hexadecimal.
    tags.font({{"stack", "0"}, {"color", "ff0000"}});
    ASSERT_EQ(stack().size(), 1u);
    EXPECT_EQ(stack().back().color, 0xFF0000u);
}

TEST_F(TagsFixture, FontDefaultReachesALayerOnlyThroughFontInit) {
    // fontdefault changes only the defaults. The layer keeps size 20 and no tag is recorded, until
    // fontinit applies size 40.
    tags.fontdefault({{"size", "40"}});
    EXPECT_EQ(host.layer.property().size, 20);
    EXPECT_TRUE(host.recorded.empty());
    tags.fontinit({});
    EXPECT_EQ(host.layer.property().size, 40);
    fonts.reset();
    EXPECT_EQ(fonts.defaultFont().size, 24);
    // After reset the default size is 24 and the message1 stack no longer exists.
    EXPECT_EQ(fonts.find("message1"), nullptr);
}

TEST_F(TagsFixture, ReplayingRecordsNothing) {
    host.replaying = true;
    tags.fontinit({});
    tags.font({{"size", "30"}});
    tags.endFont({});
    tags.prohibit({});
    tags.ruby({{"text", "か"}});
    tags.endRuby({});
    EXPECT_TRUE(host.recorded.empty());
}

TEST_F(TagsFixture, ProhibitIndentAndWordPartsCutTheirTextIntoCharacters) {
    // The head text is split into single characters. With foot missing, the foot set is the
    // 10-member default set.
    tags.prohibit({{"head", "あ。"}});
    EXPECT_EQ(host.layer.headSet(), (CTextLayer::StringSet{"あ", "。"}));
    EXPECT_EQ(host.layer.footSet().size(), 10u) << "a missing attribute selects the default set";
    // Here an empty head value gives a 26-member set, and foot "x" becomes a set of one.
    tags.prohibit({{"head", ""}, {"foot", "x"}});
    EXPECT_EQ(host.layer.headSet().size(), 26u);
    EXPECT_EQ(host.layer.footSet(), CTextLayer::StringSet{"x"});
    EXPECT_EQ(host.remembered[0], "prohibit");

    // The odd last character has no partner; range 0 and nest off by default.
    tags.indent({{"pair", "「」『"}});
    EXPECT_EQ(host.remembered[1], "indent");
    // "「" followed by six characters at 20 each wraps after five. The second line starts at the
    // indent, one opener's width in.
    host.layer.addText("「あいうえおか");
    host.layer.arrange();
    ASSERT_EQ(host.layer.lines().size(), 2u);
    EXPECT_EQ(host.layer.lines()[1]->blocks[0]->width, 20) << "the wrapped line starts at the indent";

    tags.wordparts({{"parts", "ーー"}});
    EXPECT_EQ(host.remembered[1], "wordparts") << "indent and wordparts share one remembered slot";
    EXPECT_EQ(host.recorded, (std::vector<std::string>{"prohibit", "prohibit", "indent", "wordparts"}));
}

TEST_F(TagsFixture, RubyPlacesTheBodyWithItsReadingAsOneBlock) {
    // ruby opens a word and returns false. A second ruby while the word is open returns true and
    // reports at level 1.
    EXPECT_FALSE(tags.ruby({{"text", "かんじ"}}));
    EXPECT_TRUE(tags.isRubyOpen());
    tags.appendRubyBody("漢");
    EXPECT_TRUE(tags.ruby({{"text", "x"}}));
    EXPECT_EQ(host.reports, std::vector<std::string>{"1:rubyタグは二重にできません。"});
    // endRuby places body and reading as one block, and only ruby and /ruby are recorded.
    EXPECT_FALSE(tags.endRuby({}));
    EXPECT_FALSE(tags.isRubyOpen());
    const auto& blocks = host.layer.lines()[0]->blocks;
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0]->body.size(), 1u);
    EXPECT_EQ(blocks[0]->ruby.size(), 3u);
    EXPECT_EQ(host.recorded, (std::vector<std::string>{"ruby", "/ruby"}));
}

TEST_F(TagsFixture, ARubyPageRebuiltFromItsRecordKeepsTheRubyWord) {
    tags.ruby({{"text", "かんじ"}});
    tags.appendRubyBody("漢");
    tags.endRuby({});
    const auto records = host.records;

    // A load rebuilds the page on a fresh layer: prints inside the ruby were
    // never recorded, so the recorded /ruby must bring the body.
    FakeMessageLayers rebuilt;
    CTextTags replay(fonts, rebuilt);
    rebuilt.replaying = true;
    for (const auto& [name, a] : records) {
        if (name == "ruby") replay.ruby(a);
        if (name == "/ruby") replay.endRuby(a);
    }
    ASSERT_EQ(rebuilt.layer.lines()[0]->blocks.size(), 1u);
    EXPECT_EQ(rebuilt.layer.lines()[0]->blocks[0]->body.size(), 1u);
    EXPECT_EQ(rebuilt.layer.lines()[0]->blocks[0]->ruby.size(), 3u);
    EXPECT_TRUE(rebuilt.reports.empty());
    EXPECT_FALSE(replay.isRubyOpen());
}

TEST_F(TagsFixture, EndRubyWithoutAnOpenRubyOnlyReports) {
    tags.ruby({{"text", "かな"}});
    tags.appendRubyBody("仮");
    tags.endRuby({});
    // The second endRuby finds no open word. It returns true, reports, and does not place the
    // earlier word again.
    EXPECT_TRUE(tags.endRuby({}));
    EXPECT_EQ(host.reports, std::vector<std::string>{"1:対になるrubyタグが見つかりません。"});
    EXPECT_EQ(host.layer.lines()[0]->blocks.size(), 1u) << "the previous ruby is not placed again";
}

TEST_F(TagsFixture, ARubyThatOverflowsIsRetriedWholeOnTheNextPage) {
    CFontProperty p = host.layer.property();
    // Height 30 holds one line, and あいうえお fills its 100 pixels, so the ruby word cannot fit.
    p.height = 30;
    host.layer.setProperty(p);
    tags.fontinit({});
    // fontinit replaced the layer's property from the font stack, so the 30-high property is
    // applied again.
    host.layer.setProperty(p);
    host.layer.addText("あいうえお");
    tags.ruby({{"text", "かんじ"}});
    tags.appendRubyBody("漢");
    // Overflow still returns false. The level-2 report ends with the body in parentheses, and the
    // host is marked overflowed.
    EXPECT_FALSE(tags.endRuby({}));
    EXPECT_EQ(host.reports, std::vector<std::string>{"2:メッセージレイヤーがあふれました。(漢)"});
    EXPECT_TRUE(host.overflowed);
    // The unshown unit stays off this page's record; the next page runs
    // the whole ruby word again, so its record holds body and reading.
    EXPECT_EQ(host.queued, (std::vector<std::string>{"ruby", "print", "/ruby"}));
    EXPECT_EQ(host.queuedTags[0].attributes.at("text"), "かんじ");
    EXPECT_EQ(host.queuedTags[1].attributes.at("data"), "漢");
    EXPECT_EQ(std::count(host.recorded.begin(), host.recorded.end(), "/ruby"), 0);
    EXPECT_FALSE(tags.isRubyOpen());

    // The page turns; the retried word lands on it.
    host.layer.clearText();
    EXPECT_FALSE(tags.ruby(host.queuedTags[0].attributes));
    tags.appendRubyBody(host.queuedTags[1].attributes.at("data"));
    EXPECT_FALSE(tags.endRuby(host.queuedTags[2].attributes));
    EXPECT_FALSE(tags.isRubyOpen());
    EXPECT_EQ(host.layer.lines()[0]->blocks[0]->ruby.size(), 3u);
    EXPECT_EQ(host.recorded.back(), "/ruby");
}

TEST_F(TagsFixture, ARubyThatOverflowsIsDroppedWhenOverflowIsNotZero) {
    tags.fontinit({});
    // With overflow 1 the word that does not fit is dropped: nothing is queued and the ruby is
    // closed.
    tags.font({{"height", "30"}, {"overflow", "1"}, {"width", "100"}, {"size", "20"}, {"rubysize", "10"}});
    host.layer.addText("あいうえお");
    tags.ruby({{"text", "かんじ"}});
    tags.appendRubyBody("漢");
    tags.endRuby({});
    EXPECT_TRUE(host.queued.empty());
    EXPECT_FALSE(tags.isRubyOpen());

    tags.ruby({{"text", "か"}});
    // 21 letters at 10 each are 210 wide, more than the 100-pixel line. The word is reported at
    // level 2 with its body.
    tags.appendRubyBody("ABCDEFGHIJKLMNOPQRSTU");
    tags.endRuby({});
    EXPECT_EQ(host.reports.back(),
              "2:このシナリオブロックは単体で一行に収まらないため無視されます。(ABCDEFGHIJKLMNOPQRSTU)");
}

}  // namespace
}  // namespace selvane
