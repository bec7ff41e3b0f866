/*
 * Tests the backlog of the message display. The Backlog fixture builds a display with no screen,
 * captures its tag handlers by name and drives them as a script would, so "rp" ends each page.
 * Tests then inspect the stored tag text, layers rebuilt from a page, and the view. Hooks send
 * variable writes, string reads and voice playback into the fixture's maps and vector. The
 * LayerView fixture fills a CBackLog directly with three one-character pages to check stacking,
 * scrolling, which pages hold text layers, and saved records.
 */
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "display/CTweenRegistry.h"
#include "save/CSerializer.h"
#include "save/TextTweenInfo.h"
#include "text/CBackLog.h"
#include "text/CMessageDisplay.h"
#include "text/FakeGlyphSource.h"

namespace selvane {
namespace {

// A message display with no screen whose layer "msg" takes 20-pixel text
// (10-pixel ruby) in a 200 × 200 box; pages go to its backlog.
struct Backlog : ::testing::Test {
    // The encoding is set before start so the tests' Japanese text is read as UTF-8.
    Backlog() {
        setTextEncoding(TextEncoding::Utf8);
        start();
    }
    // A fresh display, as a new game starts it.
    void start() {
        CMessageDisplay::Hooks hooks;
        hooks.setInt = [this](std::string_view n, int v) { ints[std::string(n)] = v; };
        hooks.setString = [this](std::string_view n, const std::string& v) { strings[std::string(n)] = v; };
        // operator[] on the map inserts and returns an empty string for a name no test has set.
        hooks.getString = [this](std::string_view n) { return strings[std::string(n)]; };
        // Only the "file" attribute is kept; at() throws if a voice tag lacks it.
        hooks.playVoice = [this](const TextTag& voice) { voices.push_back(voice.attributes.at("file")); };
        display = std::make_unique<CMessageDisplay>(
            nullptr, tweens, [] { return std::make_shared<test::FakeGlyphSource>(); }, hooks);
        // Keeping every handler by name lets run() call any tag the display registers.
        display->registerTags([this](std::string_view name, CMessageDisplay::TagHandler handler) {
            handlers[std::string(name)] = std::move(handler);
        });
        // fontinit runs while "backlog" is the current layer, so the view layer also gets the
        // default font; "msg" is made current last, for the tests' text.
        run("fontdefault", {{"face", "Face"}, {"rubyface", "Face"}, {"size", "20"}, {"rubysize", "10"},
                            {"width", "200"}, {"height", "200"}});
        run("chgmsg", {{"id", "backlog"}});
        run("fontinit");
        run("chgmsg", {{"id", "msg"}});
    }

    void run(const std::string& name, const FontAttributes& a = {}) {
        // A failed ASSERT returns only from run, not from the test, but the test is still marked
        // failed and the message names the missing tag.
        ASSERT_TRUE(handlers.count(name)) << name;
        handlers[name](a, false);
    }
    void print(const std::string& text) { run("print", {{"data", text}}); }
    void page(const std::string& text) {
        print(text);
        run("rp");
    }
    CBackLog& backlog() { return display->backlog(); }
    std::vector<std::string> tags(std::uint32_t page, bool withFonts = false) {
        std::vector<std::string> texts;
        // Each entry is one recorded tag as comma-joined text, such as "print,data,あ"; with
        // withFonts the page's stored font comes first.
        EXPECT_TRUE(display->backlogPageTags(page, withFonts, texts));
        return texts;
    }
    // The glyph heights of a layer's body characters and its ruby count.
    static std::vector<int> heights(const CTextLayer& layer, int* ruby = nullptr) {
        std::vector<int> out;
        for (const auto& line : layer.lines())
            for (const auto& block : line->blocks) {
                for (const auto& c : block->body) out.push_back(c->glyphHeight);
                if (ruby) *ruby += int(block->ruby.size());
            }
        return out;
    }
    // Page i rebuilt as the layer view does it.
    std::vector<int> rebuilt(std::size_t i, int* ruby = nullptr) {
        CTextLayer layer(std::make_shared<test::FakeGlyphSource>(), nullptr);
        CBackLog::rebuildPage(backlog().pageFonts(i), backlog().pageRecord(i), CFontProperty{}, true, layer);
        return heights(layer, ruby);
    }
    // The layer that the backlog view fills when it opens; it is empty while the view is closed.
    const CTextLayer& shown() { return *display->findTextLayer("backlog"); }

    CTweenRegistry tweens;
    std::unique_ptr<CMessageDisplay> display;
    std::map<std::string, CMessageDisplay::TagHandler> handlers;
    std::map<std::string, int> ints;
    std::map<std::string, std::string> strings;
    std::vector<std::string> voices;
};

// Page 0 holds "あ". Page 1 holds い at the default 20, then う and 漢 at 30, with the two ruby
// characters かん over 漢.
TEST_F(Backlog, PagesComeBackInOrderWithTheirFontsAndRuby) {
    page("あ");
    print("い");
    run("font", {{"size", "30"}});
    print("う");
    run("ruby", {{"text", "かん"}});
    print("漢");
    run("/ruby");
    run("rp");
    ASSERT_EQ(backlog().pageCount(), 2u);
    EXPECT_EQ(tags(0), std::vector<std::string>{"print,data,あ"});
    // The closing /ruby is stored together with the body it covered and its ruby text.
    EXPECT_EQ(tags(1), (std::vector<std::string>{"print,data,い", "font,size,30", "print,data,う", "ruby,text,かん",
                                                  "print,data,漢", "/ruby,body,漢,text,かん"}));
    int ruby = 0;
    EXPECT_EQ(rebuilt(1, &ruby), (std::vector<int>{20, 30, 30})) << "the page's fonts, the ruby word as one unit";
    EXPECT_EQ(ruby, 2);
    // The next page starts in the font the last one ended with.
    page("え");
    EXPECT_EQ(rebuilt(2), std::vector<int>{30});
    EXPECT_EQ(tags(2, true).size(), 2u) << "allfont: the stored font first";
}

// A page holding only font and rt tags, with no print, is never added.
TEST_F(Backlog, APageOfOnlyTagsIsNotKept) {
    run("font", {{"size", "30"}});
    run("rt");
    run("rp");
    EXPECT_EQ(backlog().pageCount(), 0u);
    EXPECT_FALSE(display->backlogHasPages());
    // openBacklog returns true when it does not open and false when it does, as the later tests
    // use it.
    EXPECT_TRUE(display->openBacklog()) << "an empty backlog does not open";
}

// With 150 pages, only the newest kMaxPages (101) are kept: 150 − 101 = 49, so page 0 holds "49"
// and page 100 holds "149".
TEST_F(Backlog, KeepsTheNewest101Pages) {
    for (int i = 0; i < 150; ++i) page(std::to_string(i));
    ASSERT_EQ(backlog().pageCount(), CBackLog::kMaxPages);
    EXPECT_EQ(tags(0), std::vector<std::string>{"print,data,49"});
    EXPECT_EQ(tags(100), std::vector<std::string>{"print,data,149"});
}

// The 40-pixel font marked exclude_backlog shows only on screen; in the backlog あ uses the page's
// 20-pixel font.
TEST_F(Backlog, AFontKeptOutOfTheBacklogChangesOnlyTheFirstShowing) {
    run("font", {{"size", "40"}, {"exclude_backlog", "1"}});
    print("あ");
    run("/font");
    print("い");
    EXPECT_EQ(heights(*display->currentTextLayer()), (std::vector<int>{40, 20}));
    run("rp");
    EXPECT_EQ(rebuilt(0), (std::vector<int>{20, 20})) << "and its /font closes it, not the page's font";
}

// Two fonts are opened before page 0. Page 1 closes both, so its rebuild gives い at 24, う at 30
// after one /font, and え at 20 after the second.
TEST_F(Backlog, APageKeepsTheStartingFontsItsRecordCloses) {
    run("font", {{"size", "30"}});
    run("font", {{"size", "24"}});
    page("あ");
    print("い");
    run("/font");
    print("う");
    run("/font");
    print("え");
    run("rp");
    ASSERT_EQ(backlog().pageFonts(1).size(), 3u) << "two closed below the page, plus its own";
    EXPECT_EQ(rebuilt(1), (std::vector<int>{24, 30, 20}));
    EXPECT_EQ(backlog().pageFonts(0).size(), 1u) << "a page that closes nothing keeps its top font only";

    // A record closing more than the page stored never empties the stack.
    backlog().addPage({}, {{"/font", {}}, {"/voice", {}}, {"print", {{"data", "お"}}}}, true, "",
                      *display->currentTextLayer());
    // The page was stored with no fonts, so お uses the default CFontProperty that rebuilt() passes
    // to rebuildPage.
    EXPECT_EQ(rebuilt(2), std::vector<int>{CFontProperty{}.size}) << "the pattern's own font";
}

// With includefont 0, the font tags are left out of the stored page, and the view layer shows あ at
// its own 20 pixels rather than 30.
TEST_F(Backlog, WithoutFontsAPageDropsItsFontTagsAndTakesTheViewsFont) {
    run("backlog", {{"includefont", "0"}});
    run("font", {{"size", "30"}});
    print("あ");
    run("fontinit");
    run("rp");
    EXPECT_EQ(tags(0, true), std::vector<std::string>{"print,data,あ"});
    // false means the view opened; it shows the newest page.
    ASSERT_FALSE(display->openBacklog());
    EXPECT_EQ(heights(shown()), std::vector<int>{20}) << "the backlog layer's font";
}

// The annotation is read through the getString hook from the string variable
// "s.backlog.annotation".
TEST_F(Backlog, TheAnnotationMarksThePageAndEveryPrint) {
    strings["s.backlog.annotation"] = "chapter 1";
    print("あ");
    print("い");
    run("rp");
    EXPECT_EQ(backlog().page(0).annotation, "chapter 1");
    EXPECT_EQ(tags(0), (std::vector<std::string>{"print,annotation,chapter 1,data,あ",
                                                  "print,annotation,chapter 1,data,い"}));
    // get_page_annotation writes the page's annotation through the setString hook into the named
    // variable.
    run("backloglayer", {{"page", "0"}, {"get_page_annotation", "a"}});
    EXPECT_EQ(strings["a"], "chapter 1");
}

// In mode 0, only an rp with backlog=1 writes a page. Here あ is dropped, the empty page after it
// adds nothing, い is written, and う is written once mode 1 is back. backloglayer write=0 then
// stops writing, so え is not kept, and get_page_size reports 2.
TEST_F(Backlog, WritingFollowsTheTagsAndTheAttributeOfRp) {
    run("writebacklog", {{"mode", "0"}});
    page("あ");
    run("rp", {{"backlog", "1"}});  // the page is empty: nothing to add
    print("い");
    run("rp", {{"backlog", "1"}});
    run("writebacklog", {{"mode", "1"}});
    page("う");
    run("rp", {{"backlog", "0"}});
    EXPECT_EQ(backlog().pageCount(), 2u);
    run("backloglayer", {{"write", "0"}, {"get_page_size", "n"}});
    page("え");
    EXPECT_EQ(ints["n"], 2);
    EXPECT_EQ(backlog().pageCount(), 2u);
    run("backlog", {{"clear", "1"}});
    EXPECT_EQ(backlog().pageCount(), 0u);
}

// Pages of one, two and three characters, so the glyph count shows which page the view holds.
TEST_F(Backlog, TheMessageLayerViewStepsThroughThePagesAndClosesPastTheNewest) {
    page("あ");
    page("いい");
    page("ううう");
    run("backlog", {{"hide", "msg"}});
    ASSERT_FALSE(display->openBacklog());
    EXPECT_EQ(heights(shown()).size(), 3u) << "the newest page first";
    EXPECT_FALSE(display->findTextLayer("msg")->getVisible());
    // stepBacklog(true, false) moves to an older page and returns false while the view stays open.
    EXPECT_FALSE(display->stepBacklog(true, false));
    EXPECT_FALSE(display->stepBacklog(true, false));
    EXPECT_EQ(heights(shown()).size(), 1u);
    EXPECT_FALSE(display->stepBacklog(true, false)) << "back at the oldest page does nothing";
    EXPECT_EQ(backlog().viewPage(), 0);
    // stepBacklog(false, true) moves to a newer page; at the newest page it returns true.
    EXPECT_FALSE(display->stepBacklog(false, true));
    EXPECT_EQ(heights(shown()).size(), 2u);
    EXPECT_FALSE(display->stepBacklog(false, true));
    EXPECT_TRUE(display->stepBacklog(false, true)) << "forward at the newest page closes the view";
    display->closeBacklog();
    // Once closed, the view layer is cleared and the hidden "msg" layer is visible again.
    EXPECT_TRUE(heights(shown()).empty());
    EXPECT_TRUE(display->findTextLayer("msg")->getVisible());

    run("backlog", {{"allow", "0"}});
    EXPECT_TRUE(display->openBacklog()) << "not allowed";
}

// The settings the backlog tags make are kept by a save: a fresh display
// given the saved state hides the same layers, shows the same view layer and
// writes pages the same way.
TEST_F(Backlog, ItsSettingsComeBackThroughASavedState) {
    // Sets the hidden layers, the view layer and the write mode that the saved state must carry.
    run("backlog", {{"hide", "msg,face"}, {"layer", "scroll"}});
    run("writebacklog", {{"mode", "0"}});
    const CMessageDisplay::SavedState saved = display->saveState();
    // start() replaces the display and its handlers. The restore then runs in load order: settings
    // first, then each layer between begin and end, then finish.
    start();
    display->restoreSettings(saved);
    for (const auto& [name, layer] : saved.layers) {
        display->beginRestoreLayer(name, layer);
        display->endRestoreLayer(layer);
    }
    display->finishRestore(saved);

    EXPECT_EQ(display->backlogSettings().hidden, (std::vector<std::string>{"msg", "face"}));
    // The settings made with "msg" current are found under "msg", naming "scroll" as the view
    // layer; "backlog" has no entry.
    const CMessageDisplay::CIconInfo* view = display->backlogLayer("msg");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->layer, "scroll");
    EXPECT_EQ(display->backlogLayer("backlog"), nullptr);
    // Write mode 0 came back, so only an rp with backlog=1 writes a page.
    page("あ");
    EXPECT_EQ(backlog().pageCount(), 0u) << "pages are not written";
    print("い");
    run("rp", {{"backlog", "1"}});
    ASSERT_EQ(backlog().pageCount(), 1u);
    ASSERT_FALSE(display->openBacklog());
    EXPECT_FALSE(display->findTextLayer("msg")->getVisible());
    display->closeBacklog();
    EXPECT_TRUE(display->findTextLayer("msg")->getVisible());
}

// Page 0 gets voice v001 through recordTag; page 1 has no voice.
TEST_F(Backlog, AClickReplaysTheVoicesOfTheShownPage) {
    // The sound tags enter voices in the page record.
    display->recordTag("voice", {{"file", "v001"}, {"id", "v"}});
    print("あ");
    display->recordTag("/voice", {});
    run("rp");
    page("い");
    ASSERT_FALSE(display->openBacklog());
    display->replayBacklogVoice();
    EXPECT_TRUE(voices.empty()) << "the newest page has no voice";
    // Stepping back to page 0 makes the replay play v001 through the playVoice hook.
    display->stepBacklog(true, false);
    display->replayBacklogVoice();
    EXPECT_EQ(voices, std::vector<std::string>{"v001"});
}

// Pages of one character each, in fonts of the given sizes, so that each
// page is as high as its size.
struct LayerView : ::testing::Test {
    // Each page is a single あ in a font of size 100, 50 or 80 with no ruby, placed at left 30, top
    // 400 in a 600 × 600 box, and stored with that font and one print tag.
    LayerView() {
        setTextEncoding(TextEncoding::Utf8);
        for (int size : {100, 50, 80}) {
            CTextLayer layer(std::make_shared<test::FakeGlyphSource>(), nullptr);
            CFontProperty font;
            font.face = "Face";
            font.size = std::uint8_t(size);
            font.rubySize = 0;
            font.left = 30;
            font.top = 400;
            font.width = font.height = 600;
            layer.setProperty(font);
            layer.addText("あ");
            backlog->addPage({font}, {{"print", {{"data", "あ"}}}}, true, "", layer);
        }
        // Judging by the offsets checked below, the three values are the space above the first
        // page, between pages and below the last: pages start at 10, 10 + 100 + 5 = 115 and 115 +
        // 50 + 5 = 170, and the content ends at 170 + 80 + 10 = 260.
        backlog->setMargins(10, 5, 10);
    }
    void frame() { backlog->update(CMatrix2D(), 1.0f); }
    std::vector<bool> built() const {
        std::vector<bool> out;
        // true where the page currently holds a text layer.
        for (std::size_t i = 0; i < backlog->pageCount(); ++i) out.push_back(backlog->page(i).layer != nullptr);
        return out;
    }

    // The view getter returns this member as it is at the time of the call, so a test can resize
    // it before binding.
    TRect<float> view{0, 0, 800, 120};
    // The first argument makes page layers; the second reports the visible rectangle.
    std::shared_ptr<CBackLog> backlog = std::make_shared<CBackLog>(
        [] {
            auto layer = std::make_shared<CTextLayer>(std::make_shared<test::FakeGlyphSource>(), nullptr);
            return layer;
        },
        [this] { return view; });
};

TEST_F(LayerView, PagesStackUnderTheMarginsAndTheNewestShowsFirst) {
    EXPECT_EQ(backlog->page(0).left, 30) << "pages keep where their text stood";
    EXPECT_EQ(backlog->page(0).top, 400);
    EXPECT_EQ((std::vector<float>{backlog->pageOffset(0), backlog->pageOffset(1), backlog->pageOffset(2)}),
              (std::vector<float>{10, 115, 170}));
    EXPECT_EQ(backlog->contentHeight(), 260);
    // 260 of content in a 120-high view leaves 260 − 120 = 140 to scroll.
    EXPECT_EQ(backlog->scrollMax(), 140);

    backlog->bind();
    frame();
    EXPECT_EQ(backlog->getTop(), -140) << "scrolled to the bottom";
    EXPECT_EQ(backlog->scrollOffset(), 140);
    // At the bottom the view covers 140..260, which holds page 1 (115..165) and page 2 (170..250)
    // but not page 0 (10..110).
    EXPECT_EQ(backlog->firstShown(), 1);
    EXPECT_EQ(backlog->lastShown(), 2);
    EXPECT_EQ(built(), (std::vector<bool>{false, true, true})) << "only shown pages have text layers";

    // Scripts scroll by moving top.
    backlog->setTop(0);
    // At top 0 the view covers 0..120, so page 0 and part of page 1 show, and page 2 loses its
    // layer.
    frame();
    EXPECT_EQ(backlog->firstShown(), 0);
    EXPECT_EQ(backlog->lastShown(), 1);
    EXPECT_EQ(built(), (std::vector<bool>{true, true, false}));
    // y 20 falls in page 0 (10..110); y 112 falls in the 5-pixel gap before page 1 starts at 115.
    EXPECT_EQ(backlog->pageAt(40, 20), 0);
    EXPECT_EQ(backlog->pageAt(40, 112), -1) << "between the pages";

    // unbind releases every page layer and resets the scroll position.
    backlog->unbind();
    EXPECT_EQ(backlog->firstShown(), -1);
    EXPECT_EQ(built(), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(backlog->scrollOffset(), 0);
}

TEST_F(LayerView, ContentShorterThanTheViewDoesNotScroll) {
    view = TRect<float>(0, 0, 800, 600);
    // 260 − 600 would be negative, and the scroll limit stays at 0.
    EXPECT_EQ(backlog->scrollMax(), 0);
    backlog->bind();
    frame();
    EXPECT_EQ(backlog->getTop(), 0);
    EXPECT_EQ(backlog->lastShown(), 2);
}

TEST_F(LayerView, TheRecordKeepsPagesFontsTagsAndTweensThroughASave) {
    // Game saves write tween descriptors through this extension.
    auto tweenInfo = std::make_shared<TextTweenInfoSerializer>();
    // Registered so the tween entry below can be written and read; it is unregistered at the end
    // of the test.
    registerSerializerExtension(tweenInfo);
    backlog->tweens(CBackLog::UpIn).push_back({2, true, 3, -1.0f, 300, 20, true, 0, false});
    CSerializer out;
    out.putObject(31, *backlog->makeRecord(true));
    CSerializer in(out.finish());
    auto record = backlog->makeRecord(false);
    // getObject returns false on success, as the tests use it. Object 31 is read into an empty
    // record from makeRecord(false).
    ASSERT_FALSE(in.getObject(31, *record));

    // The restored backlog has no layer factory or view getter, since restoreRecord only needs the
    // record's data.
    CBackLog loaded(nullptr, nullptr);
    loaded.restoreRecord(*record);
    ASSERT_EQ(loaded.pageCount(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(loaded.page(i).left, backlog->page(i).left);
        EXPECT_EQ(loaded.page(i).bottom, backlog->page(i).bottom);
        EXPECT_EQ(loaded.pageFonts(i), backlog->pageFonts(i));
        EXPECT_EQ(loaded.pageRecord(i), backlog->pageRecord(i));
    }
    EXPECT_EQ(loaded.tweens(CBackLog::UpIn), backlog->tweens(CBackLog::UpIn));
    unregisterSerializerExtension(tweenInfo);
}

TEST_F(LayerView, ASavedRecordKeepsAtMostTheNewest101PagesAndAListForEach) {
    CBackLog::Record many;
    for (int i = 0; i < 130; ++i) {
        CBackLog::CPage p;
        p.annotation = std::to_string(i);
        many.pages.push_back(p);
    }
    // Only two tag lists are given for 130 pages; reading still yields one list, and one font
    // list, for each of the 101 kept pages.
    many.records.resize(2);  // fewer lists than pages
    CSerializer out;
    out.putObject(1, many);
    CSerializer in(out.finish());
    CBackLog::Record read;
    ASSERT_FALSE(in.getObject(1, read));
    ASSERT_EQ(read.pages.size(), CBackLog::kMaxPages);
    // 130 − 101 = 29, so the oldest kept page is the one annotated "29".
    EXPECT_EQ(read.pages.front().annotation, "29");
    EXPECT_EQ(read.records.size(), CBackLog::kMaxPages);
    EXPECT_EQ(read.fonts.size(), CBackLog::kMaxPages);
}

}  // namespace
}  // namespace selvane
