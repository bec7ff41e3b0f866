/*
 * Exercises the message display through its registered tag handlers, the way a script runner would
 * drive it, with every runner service replaced by a hook that records into the fixture. Each test
 * calls handlers by tag name with attribute maps, then checks character alphas, page records,
 * queued tags, reports and backlog pages. Tween timing is driven by hand through the registry, and
 * the first advance after a reveal marks the frame the reveal starts from. A free restore helper
 * replays a saved state into a reset display, the same order a load uses. A last test checks the
 * click-wait mark's position on a bare text layer.
 */
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "display/CTweenRegistry.h"
#include "text/CMessageDisplay.h"
#include "text/FakeGlyphSource.h"

namespace selvane {
namespace {

// The message display with no screen, a tween registry of its own and the
// runner's services recorded. The layer "msg" holds two lines of five
// full-width characters (20 wide; a line is 30 high with its ruby).
struct Messages : ::testing::Test {
    // The window is 100 wide and 60 high with 20-pixel characters and 30-pixel lines, so five
    // characters fit a line and two lines a page: ten characters fill it, which the overflow tests
    // rely on.
    Messages() {
        setTextEncoding(TextEncoding::Utf8);
        CMessageDisplay::Hooks hooks;
        hooks.report = [this](int level, std::string_view m) {
            reports.push_back(std::to_string(level) + ":" + std::string(m));
        };
        hooks.note = [this](std::string_view m) { notes.emplace_back(m); };
        hooks.setInt = [this](std::string_view n, int v) { ints[std::string(n)] = v; };
        hooks.setString = [this](std::string_view n, const std::string& v) { strings[std::string(n)] = v; };
        // Appends rather than replaces, so tags queued by several prints stay in order for the
        // tests to compare.
        hooks.queueNext = [this](std::vector<TextTag> tags) { queued.insert(queued.end(), tags.begin(), tags.end()); };
        hooks.isSkipping = [this] { return skipping; };
        hooks.isDebugSkipping = [this] { return debugSkipping; };
        hooks.currentFile = [] { return std::string("story.svt"); };
        hooks.runLink = [this](const FontAttributes& a) { ranLinks.push_back(a); };
        // Only the record and the number of page-start fonts are kept; the flag is ignored.
        hooks.addBacklogPage = [this](const std::deque<CFontProperty>& fonts, const CMessageDisplay::PageRecord& r,
                                      bool) {
            backlog.push_back(r);
            backlogFonts = fonts.size();
        };
        // No screen is given; each text layer gets a fresh fake glyph source from the factory.
        display = std::make_unique<CMessageDisplay>(
            nullptr, tweens, [] { return std::make_shared<test::FakeGlyphSource>(); }, hooks);
        // A later registration under the same name replaces the earlier handler in the map.
        display->registerTags([this](std::string_view name, CMessageDisplay::TagHandler handler) {
            handlers[std::string(name)] = std::move(handler);
        });
        run("fontdefault", {{"face", "Face"}, {"rubyface", "Face"}, {"size", "20"}, {"rubysize", "10"},
                            {"width", "100"}, {"height", "60"}});
        run("chgmsg", {{"id", "msg"}});
    }

    // The assertion returns from this helper only, so a missing tag fails the test without
    // stopping it. The replay flag is passed through; replayed tags are neither recorded nor turn
    // pages.
    void run(const std::string& name, const FontAttributes& a = {}, bool replay = false) {
        ASSERT_TRUE(handlers.count(name)) << name;
        handlers[name](a, replay);
    }
    void print(const std::string& text, bool replay = false) { run("print", {{"data", text}}, replay); }
    CTextLayer& layer() { return *display->currentTextLayer(); }
    // Collects the body characters of every block, in line order; ruby characters are not
    // included.
    std::vector<const COneChar*> chars() {
        std::vector<const COneChar*> all;
        for (const auto& line : layer().lines())
            for (const auto& block : line->blocks)
                for (const auto& c : block->body) all.push_back(c.get());
        return all;
    }
    std::vector<float> alphas() {
        std::vector<float> values;
        for (const COneChar* c : chars()) values.push_back(c->getAlpha());
        return values;
    }
    // Dereferences the current layer's record, so it needs a current layer that has one; after a
    // reset the record is null.
    std::vector<std::string> recordNames() {
        std::vector<std::string> names;
        for (const TextTag& tag : *display->pageRecord(display->currentLayerName())) names.push_back(tag.name);
        return names;
    }
    // A fade-in of 100 ms per character, each 50 ms after the one before.
    void fadeIn() {
        // A diff of -255 on alpha starts each character one full unit below its resting alpha 1,
        // so at 0; it rises over 100 ms, and character k starts 50·k ms after the first frame.
        run("scetween", {{"mode", "add"}, {"type", "in"}, {"param", "alpha"}, {"diff", "-255"}, {"time", "100"},
                         {"delay", "50"}});
    }

    CTweenRegistry tweens;
    std::unique_ptr<CMessageDisplay> display;
    std::map<std::string, CMessageDisplay::TagHandler> handlers;
    std::vector<std::string> reports, notes;
    std::map<std::string, int> ints;
    std::map<std::string, std::string> strings;
    std::vector<TextTag> queued;
    std::vector<FontAttributes> ranLinks;
    std::vector<CMessageDisplay::PageRecord> backlog;
    std::size_t backlogFonts = 0;
    bool skipping = false, debugSkipping = false;
};

std::vector<std::string> names(const std::vector<TextTag>& tags) {
    std::vector<std::string> out;
    for (const TextTag& tag : tags) out.push_back(tag.name);
    return out;
}

// A load builds the display again from its saved state after the reset of
// boot, replaying each page record the way the save data does.
void restore(CMessageDisplay& display, std::map<std::string, CMessageDisplay::TagHandler>& handlers,
             const CMessageDisplay::SavedState& state) {
    // The reset comes first so nothing of the running display survives, then settings, then each
    // layer.
    display.reset();
    display.restoreSettings(state);
    for (const auto& [name, layer] : state.layers) {
        display.beginRestoreLayer(name, layer);
        // The committed prohibit and indent tags run before the record so the replayed text wraps
        // under the same rules; only those that are set are run.
        for (const auto* committed : {&layer.prohibit, &layer.indent})
            if (*committed) handlers[(*committed)->name]((*committed)->attributes, true);
        for (const TextTag& tag : layer.record)
            if (tag.name != "scein" && tag.name != "sceout") handlers[tag.name](tag.attributes, true);
        display.endRestoreLayer(layer);
    }
    display.finishRestore(state);
}

// The window geometry a font tag of an earlier page set comes back from the
// page-start fonts; the page stands revealed, so the next reveal tweens only
// new text; the remembered tags and the current layer come back; a page whose
// last scene tag was sceout stays hidden.
TEST_F(Messages, ARestoredPageHasItsEarlierFontsAndContinuesItsReveal) {
    fadeIn();
    run("font", {{"left", "30"}, {"top", "12"}});
    print("あい");
    run("rp");
    run("prohibit", {{"head", "。"}});
    print("うえ");
    run("chgmsg", {{"id", "name"}});
    // Gives the name layer a hide tween, so its sceout has something to play.
    run("scetween", {{"mode", "add"}, {"type", "hide"}, {"param", "alpha"}, {"diff", "-255"}, {"time", "100"}});
    print("ミナ");
    run("sceout");
    // Returns to msg, which the restored display is expected to have current.
    run("/chgmsg");
    const CMessageDisplay::SavedState saved = display->saveState();

    restore(*display, handlers, saved);
    EXPECT_EQ(display->currentLayerName(), "msg");
    EXPECT_EQ(layer().property().left, 30);
    EXPECT_EQ(layer().property().top, 12);
    EXPECT_EQ(chars().size(), 2u);
    EXPECT_NE(display->rememberedTag("msg", ITextTagHost::RememberedSlot::Prohibit, false), nullptr);
    EXPECT_EQ(alphas(), (std::vector<float>{1, 1}));
    print("お");
    display->revealText(false);
    tweens.advance(10);
    // The advance to 10 is the first frame of the new reveal, so お stands at its start value 0
    // while the old characters stay at 1.
    EXPECT_EQ(alphas(), (std::vector<float>{1, 1, 0}));
    CTextLayer& name = *display->findTextLayer("name");
    ASSERT_FALSE(name.lines().empty());
    for (const auto& block : name.lines().front()->blocks)
        for (const auto& c : block->body) EXPECT_EQ(c->getAlpha(), 0) << "hidden by its sceout";
}

TEST_F(Messages, TextAppearsCharacterByCharacterAtTheTweenDelay) {
    fadeIn();
    print("あいう");
    display->revealText(false);
    // Tweens only move on an advance, so right after the reveal all three sit at their start
    // value.
    EXPECT_EQ(alphas(), (std::vector<float>{0, 0, 0})) << "nothing shows before the first frame";
    tweens.advance(1000);
    EXPECT_FALSE(display->isTextComplete());
    tweens.advance(1050);
    EXPECT_EQ(alphas(), (std::vector<float>{0.5f, 0, 0}));
    // At 150 ms: あ is done; い started at 50 and has run 100 ms, done; う started at 100 and is at
    // 50/100 = 0.5.
    tweens.advance(1150);
    EXPECT_EQ(alphas(), (std::vector<float>{1, 1, 0.5f}));
    EXPECT_FALSE(display->isTextComplete());
    // At 200 ms う has run its 100 ms, so the reveal reports complete.
    tweens.advance(1200);
    EXPECT_EQ(alphas(), (std::vector<float>{1, 1, 1}));
    EXPECT_TRUE(display->isTextComplete());
}

TEST_F(Messages, ACompletedRevealShowsEverythingAndTheNextRevealStartsAfterIt) {
    fadeIn();
    print("あ");
    print("い");
    display->revealText(false);
    tweens.advance(1000);
    display->completeText();
    EXPECT_TRUE(display->isTextComplete());
    EXPECT_EQ(alphas(), (std::vector<float>{1, 1}));

    // The next wait reveals only the new text, from the first delay step.
    print("う");
    display->revealText(false);
    EXPECT_EQ(alphas(), (std::vector<float>{1, 1, 0}));
    // The advance to 2000 is the new reveal's first frame; 50 ms later う is at 0.5, so its delay
    // counts from zero, not from behind the two finished characters.
    tweens.advance(2000);
    tweens.advance(2050);
    EXPECT_EQ(alphas()[2], 0.5f) << "the new character starts at once, not after the old ones";
}

TEST_F(Messages, SkippingAndAnEmptyInListShowTextAtOnce) {
    fadeIn();
    print("あい");
    // Passing true reveals at once, whatever tweens are listed.
    display->revealText(true);
    EXPECT_EQ(alphas(), (std::vector<float>{1, 1}));
    EXPECT_TRUE(display->isTextComplete());

    // Init empties the in list, so the next reveal has nothing to play.
    run("scetween", {{"mode", "init"}, {"type", "in"}});
    print("う");
    display->revealText(false);
    EXPECT_EQ(alphas(), (std::vector<float>{1, 1, 1}));
}

// A debug fast-forward only records the text it passes: what follows its
// target starts at the top of the page, not below skipped lines.
TEST_F(Messages, ADebugFastForwardRecordsTextWithoutLayingItOut) {
    // Eleven characters would overflow the ten-character page, yet nothing is laid out or queued
    // while debug skipping.
    debugSkipping = true;
    print("あいうえおかきくけこさ");  // would overflow the page
    run("rt");
    run("ruby", {{"text", "かん"}});
    print("漢");
    run("/ruby");
    EXPECT_TRUE(chars().empty());
    EXPECT_EQ(layer().lines().size(), 1u);
    EXPECT_TRUE(queued.empty()) << "nothing overflowed";
    EXPECT_EQ(recordNames(), (std::vector<std::string>{"print", "rt", "ruby", "print", "/ruby"}));
    // The ruby's closing tag carries the body text it enclosed.
    EXPECT_EQ(display->pageRecord("msg")->back().attributes.at("body"), "漢");

    debugSkipping = false;
    print("あ");
    ASSERT_EQ(chars().size(), 1u);
    // The page still has its single empty line, so あ lands at the top.
    EXPECT_EQ(layer().lines().size(), 1u) << "the text after the target begins the page";
}

TEST_F(Messages, AnOverflowingPrintShowsWhatFitsAndContinuesAfterAClickOnANewPage) {
    // Twelve characters: ten fill both lines, and the last two go to the queue behind a click wait
    // and a page clear.
    print("あいうえおかきくけこさし");
    EXPECT_EQ(chars().size(), 10u);
    EXPECT_EQ(ints["s.overflowed"], 1);
    EXPECT_EQ(names(queued), (std::vector<std::string>{"@", "rp", "print"}));
    EXPECT_EQ(queued[2].attributes.at("data"), "さし");
    ASSERT_EQ(recordNames(), std::vector<std::string>{"print"});
    // Only the ten characters shown are recorded, so a replay of this page does not overflow
    // again.
    EXPECT_EQ(display->pageRecord("msg")->front().attributes.at("data"), "あいうえおかきくけこ")
        << "the page records what it showed";
    // A level-2 report naming the characters that did not fit.
    EXPECT_EQ(reports, std::vector<std::string>{"2:メッセージレイヤーがあふれました。(さし)"});

    // The queued tags run: the page clears and the rest lands on it.
    run("rp");
    print("さし");
    EXPECT_EQ(chars().size(), 2u);
    EXPECT_EQ(backlog.size(), 1u);
    EXPECT_EQ(recordNames(), std::vector<std::string>{"print"});
}

TEST_F(Messages, OverflowRulesWhileReplayingAndWithOverflowSet) {
    // A replayed print that overflows queues nothing and records nothing.
    print("あいうえおかきくけこさし", true);
    EXPECT_TRUE(queued.empty()) << "a page rebuilt from its record turns no pages";
    EXPECT_TRUE(display->pageRecord("msg")->empty());

    run("rp");
    // With overflow 1 the characters past the page are dropped instead of queued.
    run("font", {{"overflow", "1"}});
    print("あいうえおかきくけこさし");
    EXPECT_TRUE(queued.empty()) << "overflow 1 drops the rest";
    EXPECT_EQ(chars().size(), 10u);
}

TEST_F(Messages, AUnitTooWideForAnyLineIsDroppedButWhatWasShownIsRecorded) {
    // The Latin run after あ is dropped as one unit; only あ is shown and recorded, and nothing is
    // queued.
    print("あABCDEFGHIJKLMNOPQRSTUVWXYZ");
    EXPECT_EQ(chars().size(), 1u);
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].substr(0, 2), "2:");
    ASSERT_EQ(recordNames(), std::vector<std::string>{"print"});
    EXPECT_EQ(display->pageRecord("msg")->front().attributes.at("data"), "あ");
    EXPECT_TRUE(queued.empty());
}

TEST_F(Messages, PageClearHandsThePageToTheBacklogAndStartsTheNextRecord) {
    // The font tag pushes a second font onto the page-start stack used for the next page.
    run("font", {{"color", "ff0000"}});
    run("prohibit", {{"head", "。"}});
    print("あ");
    run("rt");
    print("い");
    EXPECT_EQ(recordNames(), (std::vector<std::string>{"font", "prohibit", "print", "rt", "print"}));
    run("rp");
    ASSERT_EQ(backlog.size(), 1u);
    EXPECT_EQ(names(backlog[0]), (std::vector<std::string>{"font", "prohibit", "print", "rt", "print"}));
    // The backlog gets the stack this page began with, which held only the default.
    EXPECT_EQ(backlogFonts, 1u) << "the page-start stack: only the default";
    EXPECT_TRUE(display->pageRecord("msg")->empty()) << "rp records nothing of itself";
    EXPECT_EQ(display->pageStartFonts("msg")->size(), 2u) << "the next page starts with the pushed font";
    using Slot = ITextTagHost::RememberedSlot;
    // The prohibit tag moves to the next-page slot (true) and leaves the current slot empty
    // (false).
    ASSERT_NE(display->rememberedTag("msg", Slot::Prohibit, true), nullptr) << "the prohibit tag begins the next page";
    EXPECT_EQ(display->rememberedTag("msg", Slot::Prohibit, true)->attributes.at("head"), "。");
    EXPECT_EQ(display->rememberedTag("msg", Slot::Prohibit, false), nullptr);
    EXPECT_EQ(display->rememberedTag("msg", Slot::IndentOrWordParts, true), nullptr);
    EXPECT_TRUE(chars().empty());

    // With backlog 0 the cleared page is not handed to the backlog.
    run("rp", {{"backlog", "0"}});
    EXPECT_EQ(backlog.size(), 1u);
}

TEST_F(Messages, PrintInsideARubyIsRecordedWithTheRuby) {
    run("ruby", {{"text", "かんじ"}});
    print("漢字");
    run("/ruby");
    EXPECT_EQ(recordNames(), (std::vector<std::string>{"ruby", "print", "/ruby"}));
    EXPECT_EQ(chars().size(), 2u);

    // Rebuilt from the record, the page holds the same word.
    const CMessageDisplay::PageRecord record = *display->pageRecord("msg");
    // Clearing the text leaves the record; replaying with the flag set rebuilds the word without
    // adding to it.
    layer().clearText();
    for (const TextTag& tag : record) run(tag.name, tag.attributes, true);
    EXPECT_EQ(chars().size(), 2u);
    EXPECT_EQ(recordNames().size(), 3u) << "replaying records nothing";
}

TEST_F(Messages, ARubyAtThePageBreakMovesWholeToTheNextPage) {
    // Nine characters leave one cell on the second line, too few for the two-character ruby word,
    // so the whole word moves to the next page.
    print("あいうえおかきくけ");
    run("ruby", {{"text", "かんじ"}});
    print("漢字");
    run("/ruby");
    EXPECT_EQ(names(queued), (std::vector<std::string>{"@", "rp", "ruby", "print", "/ruby"}));
    // The ruby and its print are recorded before the break; the closing tag goes only to the
    // queue.
    EXPECT_EQ(recordNames(), (std::vector<std::string>{"print", "ruby", "print"}));

    run("rp");
    // Skips the click wait and rp, which are run by hand above.
    for (const TextTag& tag : std::vector<TextTag>(queued.begin() + 2, queued.end())) run(tag.name, tag.attributes);
    EXPECT_EQ(recordNames(), (std::vector<std::string>{"ruby", "print", "/ruby"}))
        << "the new page's record holds the whole word";
    EXPECT_EQ(chars().size(), 2u);
}

TEST_F(Messages, ChgmsgStacksLayersAndEndChgmsgReturns) {
    EXPECT_EQ(strings["s.current_message_layer"], "msg");
    // a is stacked on msg; b, with stack 0, is not stacked.
    run("chgmsg", {{"id", "a"}});
    run("chgmsg", {{"id", "b"}, {"stack", "0"}});
    EXPECT_EQ(display->currentLayerName(), "b");
    run("/chgmsg");
    EXPECT_EQ(display->currentLayerName(), "msg") << "b was not stacked: back to the layer before a";
    EXPECT_EQ(strings["s.current_message_layer"], "msg");
    // The first pop returns from msg to the empty layer, and the next finds nothing to pop and
    // leaves a note naming the empty current layer.
    run("/chgmsg");
    run("/chgmsg");
    EXPECT_EQ(display->currentLayerName(), "");
    EXPECT_EQ(notes.back(), "対になるchgmsgタグが見つかりません。現在のメッセージレイヤーは  です。");

    // Each layer keeps its own text and record.
    run("chgmsg", {{"id", "msg"}});
    print("あ");
    run("chgmsg", {{"id", "other"}});
    EXPECT_TRUE(chars().empty());
    EXPECT_TRUE(display->pageRecord("other")->empty());
    EXPECT_EQ(display->pageRecord("msg")->size(), 1u);
    run("chgmsg");
    // Without id the layer gets a number for its name, starting at 0.
    EXPECT_EQ(display->currentLayerName(), "0") << "without id: a fresh number";
}

TEST_F(Messages, ScetweenReadsEveryAttributeIntoItsList) {
    // Alpha diffs are divided by 255 (-255 → -1), msec gives the time when time is absent,
    // easeout_quad maps to 2, and randomdelay counts as set even when empty.
    run("scetween", {{"mode", "add"}, {"type", "out"}, {"param", "entirealpha"}, {"diff", "-255"},
                     {"ease", "easeout_quad"}, {"msec", "300"}, {"delay", "20"}, {"randomdelay", ""}});
    // The xscale diff is divided by 100 (50 → 0.5), an unknown ease maps to 31, and time wins over
    // msec.
    run("scetween", {{"mode", "add"}, {"type", "show"}, {"param", "xscale"}, {"diff", "50"}, {"ease", "wobble"},
                     {"time", "10"}, {"msec", "99"}});
    // An unknown param gives None; hide tweens, like out tweens, are marked out.
    run("scetween", {{"mode", "add"}, {"type", "hide"}, {"param", "size"}});
    run("scetween", {{"mode", "add"}, {"type", "sideways"}, {"param", "left"}});
    using T = CTextLayer::CTweenInfo;
    T out;
    out.param = T::Alpha;
    out.entire = true;
    out.ease = 2;
    out.diff = -1.0f;
    out.time = 300;
    out.delay = 20;
    out.randomDelay = true;
    out.out = true;
    EXPECT_EQ(*display->tweenList("out"), std::vector<T>{out});
    T show;
    show.param = T::XScale;
    show.ease = 31;
    show.diff = 0.5f;
    show.time = 10;
    EXPECT_EQ(*display->tweenList("show"), std::vector<T>{show});
    ASSERT_EQ(display->tweenList("hide")->size(), 1u);
    EXPECT_EQ(display->tweenList("hide")->front().param, T::None);
    EXPECT_TRUE(display->tweenList("hide")->front().out);

    // Init empties only the named list.
    run("scetween", {{"mode", "init"}, {"type", "out"}});
    EXPECT_TRUE(display->tweenList("out")->empty());
    EXPECT_TRUE(display->pageRecord("msg")->empty()) << "scetween records nothing";
}

TEST_F(Messages, PageClearPlaysTheOutTweensOverTheOldTextUnlessSkipping) {
    run("scetween", {{"mode", "add"}, {"type", "out"}, {"param", "alpha"}, {"diff", "-255"}, {"time", "100"}});
    print("あい");
    display->revealText(false);
    run("rp");
    EXPECT_TRUE(chars().empty());
    // The page is empty for new text while the old characters still fade out.
    EXPECT_FALSE(layer().isClearDone()) << "the old text fades while the new page fills";
    tweens.advance(1000);
    // 100 ms after the first frame the out tween has run its full time.
    tweens.advance(1100);
    EXPECT_TRUE(layer().isClearDone());

    print("う");
    skipping = true;
    run("rp");
    // With skipping on, rp clears without playing the out tweens.
    EXPECT_TRUE(layer().isClearDone()) << "skipping clears at once";
}

TEST_F(Messages, SceoutHidesAndSceinShowsTheTextFromItsRestingValues) {
    run("scetween", {{"mode", "add"}, {"type", "hide"}, {"param", "alpha"}, {"diff", "-255"}, {"time", "100"}});
    run("scetween", {{"mode", "add"}, {"type", "show"}, {"param", "alpha"}, {"diff", "-255"}, {"time", "100"}});
    print("あ");
    display->revealText(false);
    run("sceout");
    tweens.advance(1000);
    tweens.advance(1100);
    EXPECT_EQ(alphas(), std::vector<float>{0});
    run("scein");
    tweens.advance(1200);
    tweens.advance(1250);
    // At 50 ms of the 100 ms show tween alpha is 0.5: it starts from the hidden 0 toward the
    // resting 1, rather than one unit below the hidden value.
    EXPECT_EQ(alphas(), std::vector<float>{0.5f}) << "from 0 back to the resting 1, not from below 0";
    EXPECT_EQ(recordNames(), (std::vector<std::string>{"print", "sceout", "scein"}));
}

TEST_F(Messages, GlyphSettingsCopyTheNormalGlyphWhenThereIsNoPageGlyph) {
    // With no rplayer the page-clear glyph copies the normal one; homing counts as set even when
    // empty.
    run("glyph", {{"layer", "mark"}, {"left", "4"}, {"top", "-2"}, {"homing", ""}});
    const CMessageDisplay::CGlyphInfo* g = display->glyphInfo("msg");
    EXPECT_TRUE(g->hasLayer && g->hasPageLayer && g->homing);
    EXPECT_EQ(g->pageLayer, "mark");
    EXPECT_EQ(g->pageLeft, 4);
    EXPECT_EQ(g->pageTop, -2);

    // rpleft sets only the page glyph's left; homing 0 turns it off.
    run("glyph", {{"layer", "mark"}, {"rplayer", "page"}, {"rpleft", "7"}, {"homing", "0"}});
    EXPECT_EQ(g->pageLayer, "page");
    EXPECT_EQ(g->pageLeft, 7);
    EXPECT_EQ(g->left, 4) << "positions stay when not given";
    EXPECT_FALSE(g->homing);
    // Without a layer attribute both glyphs are removed.
    run("glyph");
    EXPECT_FALSE(g->hasLayer || g->hasPageLayer);
}

TEST_F(Messages, LinksRunTheirTagWithTheFileAndHidingSuspendsThem) {
    run("link", {{"label", "harbor"}});
    print("あ");
    run("/link");
    run("link", {{"label", "hill"}, {"file", "other.svt"}});
    print("い");
    EXPECT_EQ(recordNames(), (std::vector<std::string>{"link", "print", "/link", "link", "print"}));
    CLinkableTextLayer& links = *display->currentLinkLayer();
    ASSERT_EQ(links.links().size(), 2u);
    links.links()[0]->handler();
    links.links()[1]->handler();
    ASSERT_EQ(ranLinks.size(), 2u);
    // A link without file gets the current file from the hook, along with its own attributes.
    EXPECT_EQ(ranLinks[0], (FontAttributes{{"file", "story.svt"}, {"label", "harbor"}}));
    EXPECT_EQ(ranLinks[1].at("file"), "other.svt");

    // Without hide tweens the text goes with its windows; links sleep.
    display->setHidden(true);
    EXPECT_FALSE(layer().getVisible());
    EXPECT_TRUE(links.links()[0]->chars[0]->suspended);
    display->setHidden(false);
    EXPECT_TRUE(layer().getVisible());
    EXPECT_FALSE(links.links()[0]->chars[0]->suspended);

    // Disables every link of the layer, not only the one last opened.
    run("linkdisable");
    EXPECT_TRUE(links.links()[1]->chars[0]->suspended);
    run("linkenable");
    EXPECT_FALSE(links.links()[1]->chars[0]->suspended);
    EXPECT_EQ(recordNames().size(), 5u) << "enabling and disabling record nothing";
}

TEST_F(Messages, ResetLeavesTheEmptyLayerCurrentAndForgetsEveryPage) {
    print("あ");
    display->reset();
    EXPECT_EQ(display->currentLayerName(), "");
    EXPECT_EQ(display->pageRecord("msg"), nullptr);
    // The backlog text layer outlives the reset.
    EXPECT_NE(display->findTextLayer("backlog"), nullptr);
}

}  // namespace
}  // namespace selvane

namespace selvane {
namespace {

// The click-wait mark's point: after the last character when the line has
// room, otherwise below the start of the last line; an empty line takes it
// at its start.
TEST(GlyphMark, StandsAfterTheTextOrBelowAFullLine) {
    setTextEncoding(TextEncoding::Utf8);
    CTextLayer layer(std::make_shared<test::FakeGlyphSource>(), nullptr);
    CFontProperty p = layer.property();
    p.face = p.rubyFace = "Face";
    p.left = 10;
    p.top = 5;
    p.width = 100;
    p.size = 20;
    p.rubySize = 10;
    // Turns hanging off, so a full line leaves no room past its width for the mark.
    p.hung = false;
    layer.setProperty(p);
    const struct {
        const char* text;
        float markWidth, x, y;
    } cases[] = {
        {"", 8, 10, 15},          // empty: the body top of the first line
        {"あい", 8, 50, 15},      // after い
        {"あいうえ", 20, 90, 15},  // exactly fits
        {"あいうえ", 21, 10, 45},  // no room: below the line
        {"あいうえおか", 8, 30, 45},
    };
    for (const auto& c : cases) {
        layer.clearText();
        layer.addText(c.text);
        float x = 0, y = 0;
        layer.glyphPoint(c.markWidth, x, y);
        EXPECT_EQ(x, c.x) << c.text << " " << c.markWidth;
        EXPECT_EQ(y, c.y) << c.text << " " << c.markWidth;
    }
    auto mark = std::make_shared<CPlainDisplayObject>();
    layer.clearText();
    layer.addText("あ");
    layer.setGlyphMark(mark);
    // Arranging places the set mark at the point after あ: x 10 + 20 = 30, y 15.
    layer.arrange();
    EXPECT_EQ(layer.glyphMarkX(), 30);
    EXPECT_EQ(layer.glyphMarkY(), 15);
}

}  // namespace
}  // namespace selvane
