/*
 * Exercises the layer tags by name against a 64x48 display drawn by the software renderer, with
 * pictures served from an in-memory image set, a tween registry, a layer history and a recording
 * host that collects errors, notes, waits and resumes. The fixture's run() finds a tag in
 * CLayerTags::handlers() and calls it, and a true result means the tag reported a failure. Tags
 * change the back page, so a test that reads the screen runs flip and then frame(), which
 * processes events and renders before a pixel is read. Later tests drive CLayerDisplay and
 * CAvoidLayer directly, and a subclass compares whole frames with stored PNG files.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>

#include "display/CDisplayManager.h"
#include "display/CGdiRenderer.h"
#include "display/CLayerDisplay.h"
#include "display/CLayerTags.h"
#include "display/CTweenRegistry.h"
#include "files/NativePath.h"
#include "render/CImageLoaders.h"
#include "render/CPng.h"
#include "render/CSurface.h"
#include "render/CSurfaceManager.h"
#include "render/IImageFileSource.h"
#include "support/TempDir.h"
#include "LayerTestSupport.h"

namespace selvane {
namespace {

class LayerTagsTest : public ::testing::Test {
protected:
    // The loaders are given the shared ImageFiles pointer, so pictures added after construction,
    // as several tests do, are found by the display as well.
    LayerTagsTest() {
        // The renderer's size matches the settings below; every pixel position and the 64x48
        // screenshots in the tests assume it.
        renderer->initializeWithSize(64, 48);
        DisplaySettings settings;
        settings.width = 64, settings.height = 48;
        files->addPng("room.png", 64, 48, 1, 0xFF204060);
        files->addPng("plane.png", 4, 4, 0, 0x80);
        files->addPng("stamp.png", 2, 2, 2, 0xFF0000FF);
        display = std::make_unique<CDisplayManager>(renderer, true, std::make_shared<CImageLoaders>(files), settings);
        // Built last because it is constructed from the display, tweens, history and host, all of
        // which must exist first.
        tags = std::make_unique<CLayerTags>(*display, tweens, history, host);
    }

    // A linear search of the static handler table by name; a match is a pointer to member, called
    // on *tags with the attributes. The result keeps the tags' own convention: false on success,
    // true after an error. An unknown name fails the test and also returns true, so a misspelt tag
    // can never pass for a success.
    bool run(std::string_view name, LayerAttributes a) {
        for (const auto& [tag, handler] : CLayerTags::handlers())
            if (tag == name) return ((*tags).*handler)(a);
        ADD_FAILURE() << "no tag " << name;
        return true;
    }
    // Only the RGB part is returned, so tests compare against 0xRRGGBB values; a part of the
    // screen no layer covers reads 0.
    std::uint32_t frame(int x, int y) {
        display->processEvents();
        display->renderFrame();
        return renderer->getBackBuffer().getPixel(x, y) & 0xFFFFFFu;
    }
    // Reads the back page, where tags write, not the shown fore page. Returns null when the id is
    // unknown, when the page is not an ILayer, or when the layer has no surface.
    std::shared_ptr<ISurface> backSurface(const std::string& id) {
        auto node = display->getRoot()->findLayer(id);
        auto layer = node ? std::dynamic_pointer_cast<ILayer>(node->peekBackPage()) : nullptr;
        return layer ? layer->getSurface() : nullptr;
    }
    // Tag names recorded for one path, oldest first; empty when the path has no history at all.
    std::vector<std::string> historyNames(const std::string& path) {
        std::vector<std::string> names;
        if (const auto* tags = history.find(path))
            for (const auto& tag : *tags) names.push_back(tag.name);
        return names;
    }

    // A display whose surface manager keeps up to `budget` bytes of images
    // nobody shows.
    void rebuildWithCacheBudget(std::int64_t budget, int powerSaving = 0) {
        // The old CLayerTags was built from the display about to be replaced, so it goes first;
        // the renderer, image files, tweens, history and host carry over unchanged.
        tags.reset();
        DisplaySettings settings;
        settings.width = 64, settings.height = 48;
        settings.surfaceCacheSize = budget;
        settings.powerSaving = powerSaving;
        display = std::make_unique<CDisplayManager>(renderer, true, std::make_shared<CImageLoaders>(files), settings);
        tags = std::make_unique<CLayerTags>(*display, tweens, history, host);
    }

    std::shared_ptr<ImageFiles> files = std::make_shared<ImageFiles>();
    std::shared_ptr<CGdiRenderer> renderer = std::make_shared<CGdiRenderer>();
    std::unique_ptr<CDisplayManager> display;
    // Advanced by hand with absolute times on the same scale as a tween's time attribute; the
    // first advance after a tween is added starts it.
    CTweenRegistry tweens;
    CLayerHistory history;
    // Collects what tags report; setting its replaying flag turns flip into a no-op and stops
    // history being recorded, as the tests below check.
    RecordingHost host;
    // Declared last, so it is destroyed before the display, tweens, history and host it was built
    // from.
    std::unique_ptr<CLayerTags> tags;
};

// Six hex digits, with or without a 0x or 0X prefix, gain an FF alpha and are opaque: "FF0000"
// gives 0xFFFF0000 with hasAlpha false. Any other length is taken as written and flagged as
// carrying alpha, so "FFF" is 0xFFF, and text that is not hex gives 0.
TEST(HexColour, SixDigitFormsAreOpaqueAndOthersCarryTheirAlpha) {
    struct Case { const char* text; std::uint32_t value; bool alpha; };
    const Case cases[] = {
        {"FF0000", 0xFFFF0000, false}, {"0x00ff00", 0xFF00FF00, false}, {"0X0000FF", 0xFF0000FF, false},
        {"80FF0000", 0x80FF0000, true}, {"0x80FF0000", 0x80FF0000, true}, {"FFF", 0xFFF, true}, {"zz", 0, true},
    };
    for (const auto& c : cases) {
        const HexColour colour = parseHexColour(c.text);
        EXPECT_EQ(colour.value, c.value) << c.text;
        EXPECT_EQ(colour.hasAlpha, c.alpha) << c.text;
    }
}

TEST_F(LayerTagsTest, PlainColourLayersTakeTheColourFormAndFailuresLeaveTheTreeAlone) {
    // A plain colour layer gets a surface of the given width and height filled with the colour;
    // six digits make it opaque.
    EXPECT_FALSE(run("lyc", {{"id", "red"}, {"width", "8"}, {"height", "4"}, {"color", "FF0000"}}));
    // With width, height and color all present the colour form is used even though the named file
    // does not exist; eight digits make an alpha surface.
    EXPECT_FALSE(run("lyc", {{"id", "half"}, {"file", "missing"}, {"width", "8"}, {"height", "4"}, {"color", "80FF0000"}}));
    ASSERT_TRUE(backSurface("red") && backSurface("half"));
    EXPECT_EQ(backSurface("red")->getFormat(), SurfaceFormatOpaque);
    EXPECT_EQ(backSurface("red")->getPixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(backSurface("half")->getFormat(), SurfaceFormatAlpha);
    EXPECT_EQ(backSurface("half")->getPixel(7, 3) >> 24, 0x80u);
    auto node = display->getRoot()->findLayer("red");
    // The anchor defaults to the image centre: an 8x4 surface gives (4, 2).
    EXPECT_EQ(node->peekBackPage()->getAnchorX(), 4.0f);
    EXPECT_EQ(node->peekBackPage()->getAnchorY(), 2.0f);

    // The error text both failing lyc calls below are expected to report.
    const std::string kFile = "指定されたファイルは見つからないか、非対応形式です。";
    // A missing file without the full width, height and color set is an error rather than a plain
    // colour layer.
    EXPECT_TRUE(run("lyc", {{"id", "red"}, {"file", "missing"}, {"width", "8"}}));
    EXPECT_TRUE(run("lyc", {{"id", "red"}, {"file", "room"}, {"mask", "stamp"}}));  // not an 8-bit plane
    EXPECT_EQ(host.errors, (std::vector<std::string>{kFile, kFile}));
    // The failed lyc calls leave the existing back surface of "red" exactly as it was.
    EXPECT_EQ(backSurface("red")->getPixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(display->getSurfaceManager()->inUse().count("room"), 0u);  // given back
    // The same picture with a plane image as its mask is accepted.
    EXPECT_FALSE(run("lyc", {{"id", "masked"}, {"file", "room"}, {"mask", "plane"}}));
}

TEST_F(LayerTagsTest, ChangesShowOnlyAfterFlipAndFlipIsSkippedWhileReplaying) {
    run("lyc", {{"id", "bg"}, {"file", "room"}});
    // Before any flip the new layer sits only on the back page, so the screen still reads 0.
    EXPECT_EQ(frame(10, 10), 0u);
    run("flip", {});
    EXPECT_EQ(frame(10, 10), 0x204060u);
    run("lyc", {{"id", "box"}, {"width", "8"}, {"height", "8"}, {"color", "FF0000"}});
    run("lyprop", {{"id", "box"}, {"left", "20"}, {"top", "10"}});
    // While the host reports replaying, flip does nothing, so the moved box does not reach the
    // screen.
    host.replaying = true;
    run("flip", {});
    EXPECT_EQ(frame(22, 12), 0x204060u);
    host.replaying = false;
    run("flip", {});
    EXPECT_EQ(frame(22, 12), 0xFF0000u);
    EXPECT_EQ(frame(30, 12), 0x204060u);
    // Root alpha 128 halves the whole screen.
    run("lyprop", {{"id", "!"}, {"alpha", "128"}});
    // The root alpha, like any other property, waits for flip before it shows.
    EXPECT_EQ(frame(22, 12), 0xFF0000u);
    run("flip", {});
    // After the flip the red at (22,12) is darkened: its red channel drops below 0xF0.
    EXPECT_LT(static_cast<int>(frame(22, 12) >> 16), 0xF0);
    // The root keeps the 0..255 alpha as a fraction: 128 becomes 128/255.
    EXPECT_FLOAT_EQ(display->getRoot()->getSecondAlpha(), 128.0f / 255.0f);
}

TEST_F(LayerTagsTest, HugeAndNonFiniteNumbersDrawNothingOddAndNeverOverflow) {
    // Each set of properties goes on a picture layer and on a group drawn
    // through an offscreen surface; the frame must draw (test builds stop on
    // an overflowing float conversion) and hit tests must answer.
    const LayerAttributes cases[] = {
        {{"rotate", "nan"}},
        {{"rotate", "1e30"}, {"xscale", "1e30"}},
        {{"left", "1e12"}, {"top", "-1e12"}},
        {{"left", "inf"}},
        {{"clip", "0,0,1e12,1e12"}},
        {{"clip", "-1e12,-1e12,1e12,1e12"}},
        {{"clip", "nan,nan,nan,nan"}},
        {{"anchorx", "1e20"}, {"rotate", "45"}},
        {{"xscale", "1e-30"}, {"yscale", "1e-30"}},
        {{"alpha", "nan"}},
        {{"alpha", "1e12"}},
    };
    for (const LayerAttributes& properties : cases) {
        // Label for failure messages, built from the case's first attribute.
        const std::string what = properties.begin()->first + "=" + properties.begin()->second;
        // Each round creates pic and group.inner again and marks the group for offscreen drawing
        // before the case's values are put on all three.
        run("lyc", {{"id", "pic"}, {"file", "room"}});
        run("lyc", {{"id", "group.inner"}, {"file", "stamp"}});
        run("lyprop", {{"id", "group"}, {"intermediate_render", "1"}});
        for (const char* id : {"pic", "group", "group.inner"}) {
            LayerAttributes a = properties;
            a["id"] = id;
            run("lyprop", a);
        }
        run("lyprop", {{"id", "pic"}, {"clickablethreshold", "1"}});
        run("flip", {});
        frame(0, 0);
        // The answers are not checked; the calls only have to return with the extreme geometry in
        // place.
        display->getRoot()->findLayer("pic")->hitTest(10, 10);
        display->getRoot()->findLayer("group.inner")->hitTest(1, 1);
        // The extreme numbers are accepted without complaint: no tag reports an error.
        EXPECT_TRUE(host.errors.empty()) << what;
    }
}

TEST_F(LayerTagsTest, LayerIdsNestOnlySoDeep) {
    std::string deep = "a";
    // 100000 names joined by dots, far more levels than CLayerSet::kMaxDepth allows.
    for (int level = 1; level < 100000; ++level) deep += ".a";
    EXPECT_TRUE(run("lyc", {{"id", deep}, {"width", "1"}, {"height", "1"}, {"color", "FF0000"}}));
    EXPECT_EQ(host.errors.back(), "レイヤーIDの階層が深すぎます。");
    // The refusal leaves the tree empty: no partial chain of parents is created.
    EXPECT_TRUE(display->getRoot()->backChildren().empty());

    // A deep but sensible tree works, and cannot be moved below itself to
    // twice its depth.
    std::string path = "a";
    // Exactly kMaxDepth levels: "a" followed by kMaxDepth-1 further ".a".
    for (int level = 1; level < CLayerSet::kMaxDepth; ++level) path += ".a";
    EXPECT_FALSE(run("lyc", {{"id", path}, {"width", "1"}, {"height", "1"}, {"color", "FF0000"}}));
    run("flip", {});
    frame(0, 0);
    // Renaming the top "a" to "b.c" would hang the whole chain one level under b, one deeper than
    // kMaxDepth, so it is refused.
    EXPECT_TRUE(run("lyrename", {{"id", "a"}, {"to", "b.c"}}));
    EXPECT_EQ(host.errors.back(), "レイヤーIDの階層が深すぎます。");
    // After the refusal the chain is still found at its old path.
    EXPECT_TRUE(display->getRoot()->findLayer(path));
}

TEST_F(LayerTagsTest, RotationTurnsAboutTheImageCentre) {
    run("lyc", {{"id", "bar"}, {"width", "20"}, {"height", "4"}, {"color", "FFFFFF"}});
    // The 20x4 bar at (20,20) has its centre at (30,22); turned by 90 degrees it spans y 12 to 32
    // and x 28 to 32.
    run("lyprop", {{"id", "bar"}, {"left", "20"}, {"top", "20"}, {"rotate", "90"}});
    run("flip", {});
    // The 20×4 bar centred on (30, 22) stands upright.
    EXPECT_GE(frame(30, 14) & 0xFF, 0xF0u);
    EXPECT_GE(frame(30, 30) & 0xFF, 0xF0u);
    // (22,22) lay inside the unturned bar but is outside the upright one.
    EXPECT_EQ(frame(22, 22), 0u);
}

TEST_F(LayerTagsTest, HistoriesFollowCreationChangesRenamesAndDeletion) {
    run("lyc", {{"id", "grp.a"}, {"width", "2"}, {"height", "2"}, {"color", "FF0000"}});
    // lyprop on the parent goes into the parent's history, not the child's, so grp.a keeps only
    // its lyc and lyprop.
    run("lyprop", {{"id", "grp.a"}, {"left", "3"}});
    run("lyprop", {{"id", "grp"}, {"top", "4"}});
    EXPECT_EQ(historyNames("grp.a"), (std::vector<std::string>{"lyc", "lyprop"}));
    // Renaming moves the whole subtree together with its histories.
    EXPECT_FALSE(run("lyrename", {{"id", "grp"}, {"to", "moved"}}));
    EXPECT_FALSE(display->getRoot()->findLayer("grp"));
    ASSERT_TRUE(display->getRoot()->findLayer("moved.a"));
    EXPECT_EQ(history.find("grp.a"), nullptr);
    ASSERT_NE(history.find("moved.a"), nullptr);
    // Stored entries are rewritten too: each one's id attribute carries the new path.
    EXPECT_EQ(history.find("moved.a")->at(1).attributes.at("id"), "moved.a");
    // grp's only entry, the lyprop with top 4, now belongs to "moved".
    EXPECT_EQ(history.find("moved")->at(0).attributes.at("id"), "moved");
    // A layer cannot be renamed into its own subtree.
    EXPECT_TRUE(run("lyrename", {{"id", "moved"}, {"to", "moved.inner"}}));
    EXPECT_TRUE(run("lyrename", {{"id", "nothing"}, {"to", "x"}}));

    // lydel removes the subtree and every history path under it.
    EXPECT_FALSE(run("lydel", {{"id", "moved"}}));
    EXPECT_FALSE(display->getRoot()->findLayer("moved"));
    EXPECT_TRUE(history.paths().empty());
    // Deleting an id that never existed is not an error.
    EXPECT_FALSE(run("lydel", {{"id", "never.was"}}));
    EXPECT_TRUE(run("lyprop", {{"id", "moved"}, {"left", "1"}}));
    EXPECT_EQ(host.errors.back(), "指定されたレイヤーが見つかりません。");
    // Three errors in all: the two refused renames and lyprop on the deleted layer.
    EXPECT_EQ(host.errors.size(), 3u);

    host.replaying = true;
    // With replaying set the layer is still created, but no history entry is made for it.
    run("lyc", {{"id", "quiet"}, {"width", "2"}, {"height", "2"}, {"color", "FF0000"}});
    EXPECT_EQ(history.find("quiet"), nullptr);
}

TEST_F(LayerTagsTest, LayerPropertiesForDraggingAndHitTests) {
    run("lyc", {{"id", "knob"}, {"width", "4"}, {"height", "4"}, {"color", "FF0000"}});
    // dragarea takes inclusive edges: "10,20,49,29" is 49-10+1 = 40 wide and 29-20+1 = 10 high.
    run("lyprop", {{"id", "knob"}, {"clickablethreshold", "40"}, {"draggable", "1"}, {"dragarea", "10,20,49,29"}});
    auto page = std::dynamic_pointer_cast<ILayer>(display->getRoot()->findLayer("knob")->peekBackPage());
    EXPECT_EQ(page->getClickableThreshold(), 40);
    EXPECT_TRUE(page->isDraggable());
    const TRect<float> area = page->getDragArea();
    EXPECT_EQ(area.width(), 40.0f);
    EXPECT_EQ(area.height(), 10.0f);
    run("lyprop", {{"id", "knob"}, {"dragarea", "1,2,3"}});  // not four fields: ignored
    EXPECT_EQ(page->getDragArea().width(), 40.0f);
    // lydrag succeeds on an existing layer and fails on an unknown id.
    EXPECT_FALSE(run("lydrag", {{"id", "knob"}}));
    EXPECT_TRUE(run("lydrag", {{"id", "none"}}));
}

TEST_F(LayerTagsTest, EditsChangePixelsAsTheModesSay) {
    struct Case { const char* mode; const char* color; std::uint32_t in, out; };
    // Traced per channel on 0xC80A0A: add 0x80 clamps C8 to FF and turns 0A into 8A; negative
    // subtracts from FF, giving 37 and F5; multiply by 0x80 halves, giving 64 and 05. Gray and
    // sepia are checked against fixed results.
    const Case cases[] = {
        {"add", "0x808080", 0xFFC80A0A, 0xFFFF8A8A},
        {"negative", "", 0xFFC80A0A, 0xFF37F5F5},
        {"multiply", "808080", 0xFFC80A0A, 0xFF640505},
        {"gray", "", 0xFFC80A0A, 0xFF424242},
        {"sepia", "", 0xFFFFFFFF, 0xFFEFC790},
    };
    for (const auto& c : cases) {
        char colour[16];
        // "%08X" keeps the FF alpha, so lyc receives the eight-digit form, e.g. "FFC80A0A".
        std::snprintf(colour, sizeof colour, "%08X", c.in);
        run("lyc", {{"id", "p"}, {"width", "2"}, {"height", "2"}, {"color", colour}});
        EXPECT_FALSE(run("lyedit", {{"id", "p"}, {"mode", c.mode}, {"color", c.color}})) << c.mode;
        EXPECT_EQ(backSurface("p")->getPixel(1, 1), c.out) << c.mode;
    }
    // Five rounds leave only one lyc and one lyedit: each lyc on "p" starts its history again.
    EXPECT_EQ(historyNames("p"), (std::vector<std::string>{"lyc", "lyedit"}));
}

TEST_F(LayerTagsTest, EditingASharedImageCopiesItFirst) {
    run("lyc", {{"id", "one"}, {"file", "room"}});
    run("lyc", {{"id", "two"}, {"file", "room"}});
    // Only the address: a handle kept here would count as one more holder.
    ISurface* const shared = backSurface("one").get();
    // Both layers show one and the same loaded surface.
    ASSERT_EQ(shared, backSurface("two").get());
    // Editing one of them gives it its own copy first, so the other still shows the original
    // pixels.
    EXPECT_FALSE(run("lyedit", {{"id", "one"}, {"mode", "gray"}}));
    EXPECT_NE(backSurface("one").get(), shared);
    EXPECT_EQ(backSurface("two")->getPixel(0, 0), 0xFF204060u);
    EXPECT_NE(backSurface("one")->getPixel(0, 0), 0xFF204060u);
    // The image loaded afresh is the original.
    const auto fresh = display->getSurfaceManager()->getSurface("room");
    EXPECT_EQ(fresh->getPixel(0, 0), 0xFF204060u);
    // Given back so the manager's count of holders is as before the check.
    display->getSurfaceManager()->release(fresh);

    // Alone, the image leaves the cache and is edited in place.
    run("lydel", {{"id", "one"}});
    const auto own = backSurface("two");
    EXPECT_FALSE(run("lyedit", {{"id", "two"}, {"mode", "negative"}}));
    // The same surface as before the edit: with no other holder it is changed in place.
    EXPECT_EQ(backSurface("two"), own);
}

TEST_F(LayerTagsTest, BlendDrawsAnImageOntoTheLayerClipped) {
    run("lyc", {{"id", "p"}, {"width", "4"}, {"height", "4"}, {"color", "000000"}});
    // The 2x2 stamp placed at (3,-1) on a 4x4 layer overlaps only pixel (3,0); everything else is
    // clipped away.
    EXPECT_FALSE(run("lyedit", {{"id", "p"}, {"mode", "blend"}, {"file", "stamp"}, {"left", "3"}, {"top", "-1"}}));
    // A lower bound rather than an exact value, allowing for rounding while blending.
    EXPECT_GE(backSurface("p")->getPixel(3, 0) & 0xFFFFFFu, 0x0000FEu);
    EXPECT_EQ(backSurface("p")->getPixel(2, 0) & 0xFFFFFFu, 0u);
    EXPECT_EQ(backSurface("p")->getPixel(3, 1) & 0xFFFFFFu, 0u);
    EXPECT_TRUE(run("lyedit", {{"id", "p"}, {"mode", "blend"}, {"file", "missing"}}));
    EXPECT_EQ(host.errors.back(), "指定されたファイルは見つからないか、非対応形式です。");
    run("lyc", {{"id", "g.x"}, {"width", "1"}, {"height", "1"}, {"color", "FFFFFF"}});
    // g exists only as the parent made for g.x, so it has no surface to edit.
    EXPECT_TRUE(run("lyedit", {{"id", "g"}, {"mode", "gray"}}));
    EXPECT_EQ(host.errors.back(), "このレイヤーにはサーフェイスがありません。");
}

TEST_F(LayerTagsTest, ImagesGoBackToTheManagerOnceNoPageShowsThem) {
    // One 16x16 picture at four bytes a pixel: 1024 bytes.
    constexpr std::int64_t kPicture = 16 * 16 * 4;
    for (int i = 0; i < 8; ++i) files->addPng("pic" + std::to_string(i) + ".png", 16, 16, 1, 0xFF000000u + i);
    // A budget of 0 keeps nothing cached; the second keeps up to three released pictures.
    for (const std::int64_t budget : {std::int64_t(0), 3 * kPicture}) {
        rebuildWithCacheBudget(budget);
        auto& manager = *display->getSurfaceManager();
        for (int i = 0; i < 8; ++i) {
            // Each picture replaces the last on the back page; the fore page
            // shows the last one until the flip.
            run("lyc", {{"id", "bg"}, {"file", "pic" + std::to_string(i)}});
            run("lyc", {{"id", "fx"}, {"file", "pic" + std::to_string(7 - i)}});
            // Before the flip at most four pictures are in use: the two still shown on the fore
            // page and the two new ones on the back page.
            EXPECT_LE(manager.inUse().size(), 4u) << i;
            EXPECT_LE(manager.totalBytes(), budget + 4 * kPicture) << "budget " << budget << " picture " << i;
            run("flip", {});
            frame(0, 0);
            // The flip lets go of the pictures the old fore page showed, leaving the two now
            // shown.
            EXPECT_LE(manager.inUse().size(), 2u) << i;
            EXPECT_LE(manager.totalBytes(), budget + 2 * kPicture) << "budget " << budget << " picture " << i;
        }
        run("lydel", {{"id", "bg"}});
        run("lydel", {{"id", "fx"}});
        EXPECT_EQ(manager.inUse().size(), 2u) << "still shown until the flip";
        run("flip", {});
        frame(0, 0);
        EXPECT_TRUE(manager.inUse().empty());
        // With nothing in use, the only bytes left are cached ones, which the budget bounds.
        EXPECT_LE(manager.totalBytes(), budget);
        EXPECT_EQ(manager.cached().empty(), budget == 0) << "the budget governs what stays";
    }
}

TEST_F(LayerTagsTest, AWrittenScreenshotIsReadAfreshByEverySpelling) {
    test::TempDir dir;
    const std::string saved = defaultBaseDirectory();
    // Tags save and load relative to the default base directory, so it is pointed at the temporary
    // directory and restored at the end.
    setDefaultBaseDirectory(dir.str());
    // The image source reads from the same directory the screenshots are written to.
    files->folder = dir.str();
    // A 1 MiB budget, so a picture no layer shows stays in the cache.
    rebuildWithCacheBudget(1 << 20);
    // Fills the screen with one colour, shows it, takes a screenshot and writes an 8x6 thumbnail
    // to save/thumb.
    const auto shoot = [&](const std::string& colour) {
        run("lyc", {{"id", "bg"}, {"width", "64"}, {"height", "48"}, {"color", colour}});
        run("flip", {});
        frame(0, 0);
        run("takess", {});
        EXPECT_FALSE(run("savess", {{"width", "8"}, {"height", "6"}, {"file", "save/thumb"}}));
    };
    shoot("FF0000");
    // One spelling stays shown, one goes to the cache.
    run("lyc", {{"id", "shown"}, {"file", "save/thumb"}});
    run("lyprop", {{"id", "shown"}, {"visible", "0"}});  // kept, but out of the next screenshot
    run("lyc", {{"id", "dropped"}, {"file", "save/thumb.png"}});
    run("lydel", {{"id", "dropped"}});
    run("flip", {});
    frame(0, 0);
    // Exactly one picture is cached after the flip.
    ASSERT_EQ(display->getSurfaceManager()->cached().size(), 1u);
    const auto old = backSurface("shown");
    ASSERT_TRUE(old);
    EXPECT_EQ(old->getPixel(0, 0), 0xFFFF0000u);

    // The second shot overwrites the same file with blue.
    shoot("0000FF");
    // Every spelling, the backslash form included, must read the new blue file, not the red
    // picture held in use or in the cache.
    for (const std::string spelling : {"save/thumb", "save/thumb.png", "save\\thumb"}) {
        run("lyc", {{"id", "fresh"}, {"file", spelling}});
        ASSERT_TRUE(backSurface("fresh")) << spelling;
        EXPECT_EQ(backSurface("fresh")->getPixel(0, 0), 0xFF0000FFu) << spelling;
    }
    EXPECT_EQ(old->getPixel(0, 0), 0xFFFF0000u) << "a layer showing the old picture keeps it";
    setDefaultBaseDirectory(saved);
}

TEST_F(LayerTagsTest, SavedLayersAndScreenshotsReadBack) {
    test::TempDir dir;
    const std::string saved = defaultBaseDirectory();
    setDefaultBaseDirectory(dir.str());
    run("lyc", {{"id", "p"}, {"width", "3"}, {"height", "2"}, {"color", "80112233"}});
    // The layer is written as a PNG; the ".png" is added to the given name.
    EXPECT_FALSE(run("lysave", {{"id", "p"}, {"file", "out/layer"}}));
    CSurface back;
    const std::string bytes = dir.read("out/layer.png");
    ASSERT_FALSE(CPng().load(back, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}));
    EXPECT_EQ(back.getWidth(), 3);
    // The 0x80 alpha survives saving and loading unchanged.
    EXPECT_EQ(back.getPixel(2, 1), 0x80112233u);
    // Saving a layer that does not exist is an error.
    EXPECT_TRUE(run("lysave", {{"id", "g"}, {"file", "x"}}));

    // A zero width is refused as an invalid parameter.
    EXPECT_TRUE(run("savess", {{"width", "0"}, {"height", "10"}, {"file", "shot"}}));
    EXPECT_EQ(host.errors.back(), "不正なパラメータです。");
    // savess without an earlier takess is refused with its own message.
    EXPECT_TRUE(run("savess", {{"width", "16"}, {"height", "12"}, {"file", "shot"}}));
    EXPECT_EQ(host.errors.back(), "takessタグを実行せずにsavessタグが実行されました。");
    run("lyc", {{"id", "bg"}, {"file", "room"}});
    run("flip", {});
    frame(0, 0);
    run("takess", {});
    // The 64x48 screenshot is scaled to 7x5, and the pixel at (3,2) shows the room colour.
    EXPECT_FALSE(run("savess", {{"width", "7"}, {"height", "5"}, {"file", "shots/small.png"}}));
    CSurface shot;
    const std::string png = dir.read("shots/small.png");
    ASSERT_FALSE(CPng().load(shot, {reinterpret_cast<const std::uint8_t*>(png.data()), png.size()}));
    EXPECT_EQ(shot.getWidth(), 7);
    EXPECT_EQ(shot.getHeight(), 5);
    EXPECT_EQ(shot.getPixel(3, 2) & 0xFFFFFFu, 0x204060u);
    setDefaultBaseDirectory(saved);
}

TEST_F(LayerTagsTest, PowerSavingDrawsEveryStepOfAMovingLayer) {
    // Power saving on and no cache; with power saving a frame with no change is not composed.
    rebuildWithCacheBudget(0, 1);
    run("lyc", {{"id", "s"}, {"width", "4"}, {"height", "4"}, {"color", "FF0000"}});
    run("flip", {});
    frame(0, 0);
    // left goes from 0 to 40 over 1000, so each 250 step moves 10 pixels: at 1250 the 4x4 square
    // starts at x 10.
    run("lytween", {{"id", "s"}, {"param", "left"}, {"from", "0"}, {"to", "40"}, {"time", "1000"}});
    run("flip", {});  // the tween now moves the shown page
    tweens.advance(1000);  // starts the tween
    frame(0, 0);
    for (const int step : {1, 2, 3}) {
        tweens.advance(static_cast<std::uint32_t>(1000 + step * 250));
        const std::int64_t composed = display->getComposedFrames();
        EXPECT_EQ(frame(step * 10, 1), 0xFF0000u) << step;
        // Each frame with a change is composed exactly once.
        EXPECT_EQ(display->getComposedFrames(), composed + 1) << step;
    }
    // Nothing changes any more: the frame is skipped.
    const std::int64_t composed = display->getComposedFrames();
    // No advance since the last frame, so nothing has changed.
    frame(0, 0);
    EXPECT_EQ(display->getComposedFrames(), composed);
}

TEST_F(LayerTagsTest, TweensAnimateTheBackPageAndRecordTheirEnd) {
    run("lyc", {{"id", "s"}, {"width", "2"}, {"height", "2"}, {"color", "FF0000"}});
    run("flip", {});
    EXPECT_FALSE(run("lytween", {{"id", "s"}, {"param", "alpha"}, {"from", "0"}, {"to", "255"}, {"time", "1000"}}));
    auto node = display->getRoot()->findLayer("s");
    const auto page = node->peekBackPage();
    EXPECT_EQ(page->getAlpha(), 0.0f);  // the start value at once
    // The first advance starts the tween; 500 later, half of 1000, alpha is 0.5.
    tweens.advance(1000);
    tweens.advance(1500);
    EXPECT_FLOAT_EQ(page->getAlpha(), 0.5f);
    EXPECT_EQ(node->getAlpha(), 1.0f);  // the fore page waits for flip
    run("flip", {});
    // After the flip the tween drives the page now shown, so the fore page reaches 0.5 and later
    // the end value.
    EXPECT_FLOAT_EQ(node->getAlpha(), 0.5f);
    tweens.advance(2000);
    EXPECT_EQ(node->getAlpha(), 1.0f);
    // A finished tween is recorded as a lyprop with its end value only.
    const auto& entry = history.find("s")->back();
    EXPECT_EQ(entry.name, "lyprop");
    EXPECT_EQ(entry.attributes, (LayerAttributes{{"id", "s"}, {"alpha", "255"}}));

    // time wins over msec, loop over repeat, yoyo only without either; an
    // odd yoyo ends where it began.
    run("lytween", {{"id", "s"}, {"param", "xscale"}, {"from", "100"}, {"to", "200"}, {"msec", "10"}, {"yoyo", "1"}});
    EXPECT_EQ(history.find("s")->back().attributes.at("xscale"), "100");
    // time 10 is used and loop 1 wins, so this tween ends and is recorded as a lyprop like the
    // others.
    run("lytween", {{"id", "s"}, {"param", "left"}, {"to", "8"}, {"time", "10"}, {"msec", "5000"}, {"loop", "1"},
                    {"repeat", "-1"}, {"yoyo", "-1"}});
    EXPECT_EQ(history.find("s")->back().name, "lyprop");
    run("lytween", {{"id", "s"}, {"param", "width"}, {"to", "8"}});  // not a tween property
    tweens.advance(3000);
    tweens.advance(3100);  // the second cycle starts
    tweens.advance(3200);
    // Without from, the tween starts at the layer's current left; after both cycles it sits at 8.
    EXPECT_EQ(node->peekBackPage()->getLeft(), 8.0f);
    EXPECT_TRUE(run("lytween", {{"id", "none"}, {"param", "left"}}));
}

TEST_F(LayerTagsTest, EndlessTweensAreSavedAsThemselvesAndFinishedByLytweendel) {
    run("lyc", {{"id", "s"}, {"width", "2"}, {"height", "2"}, {"color", "FF0000"}});
    run("lytween", {{"id", "s"}, {"param", "top"}, {"from", "0"}, {"to", "10"}, {"time", "100"}, {"yoyo", "-1"}});
    // An endless tween is recorded as the lytween tag itself, since it has no end value.
    EXPECT_EQ(historyNames("s"), (std::vector<std::string>{"lyc", "lytween"}));
    // Advances from 1000 to 1300 in steps of 50; the yoyo keeps the tween running throughout.
    for (std::uint32_t now = 1000; now < 1350; now += 50) tweens.advance(now);
    EXPECT_EQ(tweens.size(), 1u);
    EXPECT_FALSE(run("lytweendel", {{"id", "s"}}));
    const float end = display->getRoot()->findLayer("s")->peekBackPage()->getTop();
    // lytweendel finishes the tween at one of its two ends, depending on the direction it was
    // moving in.
    EXPECT_TRUE(end == 0.0f || end == 10.0f);
    EXPECT_EQ(tweens.size(), 0u);
    // The lytween entry is dropped from the history once the tween is finished.
    EXPECT_EQ(historyNames("s"), (std::vector<std::string>{"lyc"}));
}

TEST_F(LayerTagsTest, DeletingALayerStopsOnlyItsEndlessTweens) {
    auto plain = [&](const char* id) { run("lyc", {{"id", id}, {"width", "2"}, {"height", "2"}, {"color", "FF0000"}}); };
    plain("a"), plain("b");
    run("lytween", {{"id", "a"}, {"param", "left"}, {"to", "10"}, {"time", "100"}, {"loop", "-1"}});
    run("lytween", {{"id", "a"}, {"param", "top"}, {"to", "10"}, {"time", "100"}});
    // Tweens between tweenset and /tweenset form one queue, counted as one tween in the registry.
    run("tweenset", {});
    run("lytween", {{"id", "a"}, {"param", "rotate"}, {"to", "10"}, {"time", "100"}, {"loop", "-1"}});
    run("lytween", {{"id", "b"}, {"param", "rotate"}, {"to", "10"}, {"time", "100"}});
    run("/tweenset", {});
    const auto page = display->getRoot()->findLayer("a")->peekBackPage();
    tweens.advance(1000);
    run("lyrename", {{"id", "a"}, {"to", "c"}});
    // Renaming stops nothing: the left tween, the top tween and the queue all still run.
    EXPECT_EQ(tweens.size(), 3u);
    run("lydel", {{"id", "c"}});
    // Deleting c stops its endless left tween only.
    EXPECT_EQ(tweens.size(), 2u);  // the finite one and the queue that b shares
    tweens.advance(1050);
    // top goes 0 to 10 over 100, so 50 in, at 1050, it is 5.
    EXPECT_FLOAT_EQ(page->getTop(), 5.0f);  // still moving the detached page
    tweens.advance(1200);
    EXPECT_EQ(page->getTop(), 10.0f);
    // With the top tween done, only the queue is left.
    EXPECT_EQ(tweens.size(), 1u);

    // A script waiting for an endless tween is woken when its layer goes.
    plain("w");
    // The endless sync tween makes the host wait; deleting its layer must resume it, or the script
    // would wait forever.
    run("lytween", {{"id", "w"}, {"param", "left"}, {"to", "10"}, {"time", "100"}, {"yoyo", "-1"}, {"sync", "1"}});
    run("lydel", {{"id", "w"}});
    EXPECT_EQ(host.waits, 1);
    EXPECT_EQ(host.resumes, 1);
}

TEST_F(LayerTagsTest, TweenSetsRunInOrderAndCompletionActionsFire) {
    run("lyc", {{"id", "s"}, {"width", "2"}, {"height", "2"}, {"color", "FF0000"}});
    // Closing a set that was never opened is not an error.
    EXPECT_FALSE(run("/tweenset", {}));  // nothing open
    run("tweenset", {});
    run("lytween", {{"id", "s"}, {"param", "left"}, {"from", "0"}, {"to", "10"}, {"time", "100"}});
    // A zero-length step in the middle of the queue; the sync inside a set leaves a note instead
    // of a wait.
    run("lytween", {{"id", "s"}, {"param", "top"}, {"from", "0"}, {"to", "7"}, {"time", "0"}, {"sync", "1"}});
    run("lytween", {{"id", "s"}, {"param", "left"}, {"from", "10"}, {"to", "20"}, {"time", "100"}});
    EXPECT_EQ(host.waits, 0);  // sync inside a set would never end
    EXPECT_EQ(host.notes.size(), 1u);
    run("/tweenset", {});
    const auto page = display->getRoot()->findLayer("s")->peekBackPage();
    // The whole queue is held by the node as a single tween.
    EXPECT_EQ(display->getRoot()->findLayer("s")->getTweens().size(), 1u);
    tweens.advance(1000);
    tweens.advance(1100);
    // At 1100 the first step has ended, the zero-length top step is applied at once and the third
    // step begins.
    EXPECT_EQ(page->getTop(), 7.0f);
    EXPECT_EQ(page->getLeft(), 10.0f);
    tweens.advance(1150);
    // Half way through the third step, from 10 to 20: 15.
    EXPECT_FLOAT_EQ(page->getLeft(), 15.0f);

    // Outside a set, sync makes the host wait.
    run("lytween", {{"id", "s"}, {"param", "alpha"}, {"to", "255"}, {"time", "10"}, {"sync", "1"}});
    EXPECT_EQ(host.waits, 1);
    // handler makes the host receive an event when this tween ends.
    run("lytween", {{"id", "s"}, {"param", "alpha"}, {"to", "255"}, {"time", "10"}, {"handler", "h"}});
    tweens.advance(2000);
    tweens.advance(2100);
    EXPECT_EQ(host.resumes, 1);
    EXPECT_EQ(host.events, 1);
    run("lytween", {{"id", "s"}, {"param", "alpha"}, {"to", "0"}, {"time", "10"}, {"delete", "1"}});
    // A tween with delete set is recorded as lytween, since its end removes the layer.
    EXPECT_EQ(history.find("s")->back().name, "lytween");
    tweens.advance(3000);
    tweens.advance(3100);
    EXPECT_FALSE(display->getRoot()->findLayer("s"));
    // The layer's removal takes its history with it.
    EXPECT_EQ(history.find("s"), nullptr);
}

}  // namespace
}  // namespace selvane

namespace selvane {
namespace {

TEST(LayerDisplay, SyncTweensHoldTheRunnersWaitUntilTheyEnd) {
    auto renderer = std::make_shared<CGdiRenderer>();
    renderer->initializeWithSize(32, 16);
    DisplaySettings settings;
    settings.width = 32, settings.height = 16;
    auto manager = std::make_shared<CDisplayManager>(renderer, true, nullptr, settings);
    CTweenRegistry registry;
    int waits = 0;
    std::vector<std::string> errors;
    CLayerDisplay::Hooks hooks;
    hooks.waitForTween = [&] { ++waits; };
    hooks.reportError = [&](std::string_view m) { errors.emplace_back(m); };
    CLayerDisplay display(manager, hooks, registry);
    std::map<std::string, CLayerDisplay::TagHandler, std::less<>> table;
    // Each tag name and handler the display offers is passed to the callback and kept in the
    // table.
    display.registerTags([&](std::string_view name, CLayerDisplay::TagHandler h) { table[std::string(name)] = h; });
    // The layer and tween tags, lyevent with the twelve layer seton/delon
    // tags, anime, animedel, slider and uidel.
    EXPECT_EQ(table.size(), CLayerTags::handlers().size() + 17);
    // The second argument marks a replayed call: the layer is made but not recorded.
    table.at("lyc")({{"id", "replayed"}, {"width", "1"}, {"height", "1"}, {"color", "000000"}}, true);
    EXPECT_TRUE(manager->getRoot()->findLayer("replayed"));
    EXPECT_TRUE(display.history().paths().empty());
    auto& tags = display.tags();
    tags.lyc({{"id", "s"}, {"width", "32"}, {"height", "16"}, {"color", "00FF00"}});
    // left goes from 32 to 0 over 100, and sync asks the runner to wait.
    tags.lytween({{"id", "s"}, {"param", "left"}, {"from", "32"}, {"to", "0"}, {"time", "100"}, {"sync", "1"}});
    tags.flip({});
    // By the time flip returns the wait hook has been called once.
    EXPECT_EQ(waits, 1);
    EXPECT_FALSE(display.tweensComplete());
    // The first update starts the tween and the one 100 later ends it.
    display.update(1000);
    display.update(1100);
    EXPECT_TRUE(display.tweensComplete());
    display.present();
    // The square has reached left 0, so its green covers (1,1).
    EXPECT_EQ(renderer->getBackBuffer().getPixel(1, 1) & 0xFFFFFFu, 0x00FF00u);
    tags.lyprop({{"id", "gone"}});
    // The unknown id goes to the reportError hook.
    EXPECT_EQ(errors.size(), 1u);
    // reset empties both the layer tree and the history.
    display.reset();
    EXPECT_TRUE(manager->getRoot()->backChildren().empty());
    EXPECT_TRUE(display.history().paths().empty());
}

// A 32x16 display on the software renderer with a tween registry of its own.
struct TinyDisplay {
    // Each call builds its own renderer and a manager without image loaders, so only plain colour
    // layers can be made.
    static std::shared_ptr<CDisplayManager> manager() {
        auto renderer = std::make_shared<CGdiRenderer>();
        renderer->initializeWithSize(32, 16);
        DisplaySettings settings;
        settings.width = 32, settings.height = 16;
        return std::make_shared<CDisplayManager>(renderer, true, nullptr, settings);
    }
    CTweenRegistry registry;
    CLayerDisplay display{manager(), CLayerDisplay::Hooks{}, registry};
};

// A scenario wait for tweens holds while any tween that will end is running,
// including ones without `sync`, but not for endless ones.
TEST(LayerDisplay, ScenarioWaitHoldsForRunningTweensButNotEndlessOnes) {
    TinyDisplay tiny;
    CLayerDisplay& display = tiny.display;
    auto& tags = display.tags();
    tags.lyc({{"id", "s"}, {"width", "4"}, {"height", "4"}, {"color", "00FF00"}});
    tags.lytween({{"id", "s"}, {"param", "rotate"}, {"from", "0"}, {"to", "360"}, {"time", "50"}, {"loop", "-1"}});
    tags.lytween({{"id", "s"}, {"param", "alpha"}, {"from", "0"}, {"to", "255"}, {"time", "50"}, {"yoyo", "-1"}});
    // Starts the two endless tweens, one looping, one yoyo.
    display.update(1000);
    EXPECT_TRUE(display.tweensComplete()) << "endless tweens alone never hold the wait";
    // This finite tween starts at the next update, 1050, and ends 100 later, at 1150.
    tags.lytween({{"id", "s"}, {"param", "left"}, {"from", "32"}, {"to", "0"}, {"time", "100"}});
    EXPECT_FALSE(display.tweensComplete());
    display.update(1050);
    // At 1050 it has only just started, so the wait still holds.
    EXPECT_FALSE(display.tweensComplete());
    display.update(1100);
    display.update(1150);
    EXPECT_TRUE(display.tweensComplete());
}

TEST(LayerDisplay, LayerInfoReadsNodesByPathAndWalksTheWholeTree) {
    TinyDisplay tiny;
    CLayerDisplay& display = tiny.display;
    auto& tags = display.tags();
    tags.lyc({{"id", "box.face"}, {"width", "6"}, {"height", "4"}, {"color", "00FF00"}});
    // left -3.7 is later reported as -3, a cut toward zero; alpha 128 and xscale 150 come back as
    // given.
    tags.lyprop({{"id", "box.face"}, {"left", "-3.7"}, {"alpha", "128"}, {"xscale", "150"}, {"grayscale", "1"}});
    tags.lyprop({{"id", "box"}, {"top", "5"}});
    tags.flip({});
    LayerInfo face;
    ASSERT_TRUE(display.layerInfo("box.face", face));
    EXPECT_EQ(face.left, -3);
    EXPECT_EQ(face.width, 6);
    EXPECT_EQ(face.height, 4);
    EXPECT_EQ(face.alpha, 128);
    EXPECT_EQ(face.xscale, 150);
    EXPECT_EQ(face.grayscale, 1);
    EXPECT_EQ(face.visible, 1);
    LayerInfo box;
    ASSERT_TRUE(display.layerInfo("box", box));
    EXPECT_EQ(box.top, 5);
    // An unknown child path returns false.
    EXPECT_FALSE(display.layerInfo("box.nothing", box));
    const auto all = display.allLayerInfo();
    ASSERT_EQ(all.size(), 2u);
    // Parents come before their children in the full walk.
    EXPECT_EQ(all[0].first, "box");
    EXPECT_EQ(all[1].first, "box.face");
}

TEST(LayerDisplay, TheEventPassRunsWithEveryFrameUpdateEvenWhenTheDrawIsSkipped) {
    auto renderer = std::make_shared<CGdiRenderer>();
    renderer->initializeWithSize(32, 16);
    DisplaySettings settings;
    settings.width = 32, settings.height = 16;
    // Power saving may skip drawing a frame, which is what this test relies on.
    settings.powerSaving = 1;
    auto manager = std::make_shared<CDisplayManager>(renderer, true, nullptr, settings);
    CTweenRegistry registry;
    CLayerDisplay display(manager, {}, registry);
    auto& tags = display.tags();
    tags.lyc({{"id", "s"}, {"width", "4"}, {"height", "4"}, {"color", "00FF00"}});
    tags.flip({});
    display.update(1000);
    // The first update and present show the square at left 0.
    display.present();
    tags.lyprop({{"id", "s"}, {"left", "20"}});
    tags.flip({});
    // No present: the layer is hit where it now is.
    display.update(1016);
    const auto layer = manager->getRoot()->findLayer("s");
    EXPECT_TRUE(layer->hitTest(21, 1));
    EXPECT_FALSE(layer->hitTest(1, 1));
}

}  // namespace
}  // namespace selvane

#include "display/CAvoidLayer.h"

namespace selvane {
namespace {

TEST_F(LayerTagsTest, TheAvoidPictureCoversTheWholeScreenUntilItIsLeft) {
    run("lyc", {{"id", "bg"}, {"file", "room"}});
    run("flip", {});
    // Built on the same display as the tags, so its picture joins the same screen.
    CAvoidLayer avoid(*display);
    files->addPng("boss.png", 4, 3, 1, 0xFF00FF00);
    EXPECT_FALSE(avoid.show("boss"));
    // The green channel is compared at both corners: the 4x3 picture is stretched to 64x48.
    EXPECT_GE((frame(0, 0) >> 8) & 0xFF, 0xF0u);
    EXPECT_GE((frame(63, 47) >> 8) & 0xFF, 0xF0u);  // stretched to the far corner
    avoid.hide();
    EXPECT_EQ(frame(63, 47), 0x204060u);
    // Hiding gives the picture back to the surface manager.
    EXPECT_EQ(display->getSurfaceManager()->inUse().count("boss"), 0u);
    // A missing picture fails, and the frame then reads 0 at (30,20) rather than the room colour.
    EXPECT_TRUE(avoid.show("missing"));
    EXPECT_EQ(frame(30, 20), 0u);
}

}  // namespace
}  // namespace selvane

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace selvane {
namespace {

// Scenes built by the tags, compared with PNG files this renderer made and
// that were checked by eye once; SELVANE_UPDATE_GOLDEN=1 writes them again
// after an intended change.
class LayerScenesTest : public LayerTagsTest {
protected:
    // Builds a 16x16 opaque gradient, red rising with x, green with y and blue fixed at 0xC0, and
    // saves it as a PNG into the in-memory image set under grad.png.
    LayerScenesTest() {
        CSurface grad;
        grad.create(16, 16, 2, 0);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                reinterpret_cast<std::uint32_t*>(grad.getLine(y))[x] =
                    0xFF000000u | std::uint32_t(x * 16) << 16 | std::uint32_t(y * 16) << 8 | 0xC0;
        CPng::save(grad, files->files["grad.png"], 6);
    }
    // Renders a frame and compares its RGB with the stored PNG of the same name, from
    // SELVANE_TEST_DATA or tests/data.
    void check(const std::string& name) {
        frame(0, 0);
        CSurface& screen = renderer->getBackBuffer();
        const char* data = std::getenv("SELVANE_TEST_DATA");
        const std::filesystem::path path = std::filesystem::path(data ? data : "tests/data") / "display" / (name + ".png");
        // With the update variable set, the golden file is overwritten first, so the comparison
        // that follows is against this very frame.
        if (std::getenv("SELVANE_UPDATE_GOLDEN")) {
            std::vector<std::uint8_t> png;
            ASSERT_FALSE(CPng::save(screen, png, 9));
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        }
        const std::string bytes = test::readFile(path);
        CSurface golden;
        // A missing or unreadable golden file stops the check here.
        ASSERT_FALSE(CPng().load(golden, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()})) << path;
        ASSERT_EQ(golden.getWidth(), screen.getWidth());
        ASSERT_EQ(golden.getHeight(), screen.getHeight());
        // Post-increment counts every differing pixel but reports only the first five, so the
        // count still fails the test at the end.
        int differences = 0;
        for (int y = 0; y < golden.getHeight(); ++y)
            for (int x = 0; x < golden.getWidth(); ++x)
                if ((golden.getPixel(x, y) & 0xFFFFFFu) != (screen.getPixel(x, y) & 0xFFFFFFu) && differences++ < 5)
                    ADD_FAILURE() << name << " differs at " << x << "," << y;
        EXPECT_EQ(differences, 0);
    }
};

TEST_F(LayerScenesTest, CreatedChangedRenamedAndDeletedLayers) {
    run("lyc", {{"id", "0"}, {"file", "room"}});  // children draw in id order
    run("lyc", {{"id", "a"}, {"file", "grad"}});
    run("lyprop", {{"id", "a"}, {"left", "6"}, {"top", "8"}, {"rotate", "30"}, {"xscale", "150"}});
    run("lyc", {{"id", "b"}, {"width", "12"}, {"height", "10"}, {"color", "80FF0000"}});
    run("lyprop", {{"id", "b"}, {"left", "30"}, {"top", "20"}});
    run("lyc", {{"id", "c.d"}, {"width", "8"}, {"height", "8"}, {"color", "0000FF"}});
    // c.d moves with its parent and becomes e.d.
    run("lyrename", {{"id", "c"}, {"to", "e"}});
    run("lyprop", {{"id", "e"}, {"left", "48"}, {"top", "4"}, {"alpha", "160"}});
    run("lyc", {{"id", "gone"}, {"width", "64"}, {"height", "48"}, {"color", "FFFFFF"}});
    // Deleted before the flip, so the full-screen white layer never appears in the frame.
    run("lydel", {{"id", "gone"}});
    run("flip", {});
    check("layers-built");
}

TEST_F(LayerScenesTest, TweensCaughtHalfWay) {
    run("lyc", {{"id", "0"}, {"file", "room"}});  // children draw in id order
    run("lyc", {{"id", "s"}, {"file", "grad"}});
    run("lyprop", {{"id", "s"}, {"top", "16"}});
    run("lytween", {{"id", "s"}, {"param", "left"}, {"from", "0"}, {"to", "40"}, {"time", "1000"}, {"ease", "easeout_bounce"}});
    run("lytween", {{"id", "s"}, {"param", "rotate"}, {"from", "0"}, {"to", "90"}, {"time", "400"}, {"yoyo", "1"},
                    {"ease", "easeinout_sine"}});
    run("lytween", {{"id", "s"}, {"param", "alpha"}, {"from", "255"}, {"to", "0"}, {"time", "1000"}, {"ease", "easein_expo"}});
    run("flip", {});
    // The first advance starts all three tweens; at 1500, 500 in, left is half way through its
    // bounce, rotate has passed its 400 forward leg and is turning back, and alpha is half way
    // along its curve.
    tweens.advance(1000);
    tweens.advance(1500);
    check("layers-tweens");
}

}  // namespace
}  // namespace selvane
