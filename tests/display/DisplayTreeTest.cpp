/*
 * Checks the display tree's parts: the ChildOrder comparator for child ids, rotation, dirty flags
 * and the local matrix of a plain display object, and CSelvaneLayer containers with dotted paths,
 * back and fore pages swapped by flip, hit tests, masks and bounding boxes. Tree gives a 64 × 48
 * renderer and root but leaves flip and update to each test, so every test shows which step makes
 * a change visible.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "display/CGdiRenderer.h"
#include "display/CLayer.h"
#include "display/CSelvaneLayer.h"
#include "display/ChildOrder.h"
#include "render/CSurface.h"

namespace selvane {
namespace {

// Ids that read as integers, negatives and 20-digit values beyond 64 bits included, come first by
// value; the rest compare by bytes, so "1a" and "-a" are words and UTF-8 text sorts after ASCII.
// The empty id ties with "0".
TEST(ChildOrderTest, NumbersFirstByValueThenWordsByBytes) {
    // Each pair is strictly ordered first < second.
    const std::pair<const char*, const char*> ordered[] = {
        {"2", "10"}, {"10", "a"}, {"-5", "3"}, {"-1", "2"}, {"9", "1a"}, {"5", "-a"},
        {"", "1"}, {"a", "ab"}, {"a", "\xE3\x81\x82"}, {"99999999999999999998", "99999999999999999999"},
        {"-99999999999999999999", "-3"},
    };
    const ChildOrder less;
    for (const auto& [a, b] : ordered) {
        EXPECT_TRUE(less(a, b)) << a << " < " << b;
        EXPECT_FALSE(less(b, a)) << b << " !< " << a;
    }
    // Numeric ties are one key.
    for (const auto& [a, b] : {std::pair{"1", "01"}, {"0", "-0"}, {"", "0"}}) EXPECT_FALSE(less(a, b) || less(b, a)) << a << "/" << b;
}

TEST(ChildOrderTest, AMapKeepsEveryIdOfTheOldCycle) {
    // "9" < "10" by value, "10" < "1a" and "1a" < "9" by bytes: with the old
    // comparison an ordered map lost some of these.
    std::map<std::string, int, ChildOrder> map;
    for (const char* id : {"10", "1a", "9", "b", "-1", "2"}) map[id] = 1;
    std::vector<std::string> order;
    for (const auto& [id, v] : map) order.push_back(id);
    // Numbers by value, then the words "1a" and "b" by bytes, with all six kept.
    EXPECT_EQ(order, (std::vector<std::string>{"-1", "2", "9", "10", "1a", "b"}));
}

// The cases match a remainder by 360 keeping the input's sign, as std::fmod gives: −370.5 becomes
// −10.5, not 349.5.
TEST(DisplayObjectTest, RotateDropsWholeTurnsKeepingTheSign) {
    CPlainDisplayObject o;
    for (const auto& [in, out] : {std::pair{370.5f, 10.5f}, {-370.5f, -10.5f}, {720.0f, 0.0f}, {-30.0f, -30.0f}}) {
        o.setRotate(in);
        EXPECT_FLOAT_EQ(o.getRotate(), out) << in;
    }
}

TEST(DisplayObjectTest, DirtyBitsAreSetOnRealChangesAndClearedWhenHandled) {
    CPlainDisplayObject o;
    // A new object starts with 0x01 and 0x04 set, so its first update and draw both have work.
    EXPECT_EQ(o.getDirtyFlags(), 0x05u);
    o.update(CMatrix2D(), 1.0f);  // recomputes the matrix: handled 0x01 | 0x20
    o.clearDirtyFlags();
    EXPECT_EQ(o.getDirtyFlags(), 0x04u);  // appearance waits for a draw
    o.draw(CMatrix2D(), 1.0f);
    o.clearDirtyFlags();
    EXPECT_EQ(o.getDirtyFlags(), 0u);

    o.setLeft(0);  // unchanged value
    EXPECT_EQ(o.getDirtyFlags(), 0u);
    o.setLayerMode(LayerModeColorKey);
    EXPECT_EQ(o.getDirtyFlags(), 0x18u);
    // Scaling adds 0x01 and 0x04 to the mode change's 0x18: 0x18 | 0x05 = 0x1D.
    o.setXScale(2);
    EXPECT_EQ(o.getDirtyFlags(), 0x1Du);
    o.draw(CMatrix2D(), 1.0f);
    o.clearDirtyFlags();
    // A transparent object whose only change is its appearance reports nothing.
    o.setAlpha(0);
    o.draw(CMatrix2D(), 1.0f);
    o.clearDirtyFlags();
    o.setClip(TRect<float>(1, 1, 2, 2));
    EXPECT_EQ(o.getDirtyFlags(), 0u);

    // A parent move marks the matrix; a parent scale marks the appearance too.
    CMatrix2D moved;
    moved.translate(5, 0);
    CPlainDisplayObject p;
    p.update(CMatrix2D(), 1), p.draw(CMatrix2D(), 1), p.clearDirtyFlags();
    p.update(moved, 1);
    // c is the x translation, so the parent's move of 5 reaches the world matrix.
    EXPECT_EQ(p.getWorldMatrix().c, 5.0f);
    CMatrix2D scaled;
    scaled.scale(2, 2);
    p.clearDirtyFlags();
    p.draw(scaled, 1);
    EXPECT_EQ(p.getHandledFlags() & 0x04u, 0x04u);
}

// Counts processEvents and render calls to show which phases update and draw reach.
class Probe : public CDisplayObject {
public:
    std::shared_ptr<IDisplayObject> clone(bool) const override { return std::make_shared<Probe>(); }
    int events = 0, renders = 0;

protected:
    void processEvents(const CMatrix2D&, float, std::uint32_t) override { ++events; }
    void render(const CMatrix2D&, float, std::uint32_t) override { ++renders; }
};

// Alpha 0 skips render but still runs processEvents; zero scale and invisibility skip both, so the
// total stays at 1.
TEST(DisplayObjectTest, ZeroScaleStopsEverythingButZeroAlphaStillGetsEvents) {
    Probe o;
    o.setAlpha(0);
    o.update(CMatrix2D(), 1), o.draw(CMatrix2D(), 1);
    EXPECT_EQ(o.events, 1);
    EXPECT_EQ(o.renders, 0);
    o.setAlpha(1);
    o.setXScale(0);
    o.update(CMatrix2D(), 1), o.draw(CMatrix2D(), 1);
    EXPECT_EQ(o.events, 1);
    EXPECT_EQ(o.renders, 0);
    o.setXScale(1);
    o.setVisible(false);
    o.update(CMatrix2D(), 1), o.draw(CMatrix2D(), 1);
    EXPECT_EQ(o.events + o.renders, 1);
}

TEST(MatrixTest, LocalMatrixRotatesClockwiseAboutTheAnchorAndSnapsTinyElements) {
    CPlainDisplayObject o;
    o.setLeft(100), o.setAnchorX(10), o.setAnchorY(10), o.setRotate(90);
    CMatrix2D m;
    o.composeLocalMatrix(m);
    EXPECT_EQ(m.a, 0.0f);  // cos 90° snapped
    const TPoint<float> p = m.apply(20, 10);  // right of the anchor goes below it
    EXPECT_NEAR(p.x(), 110, 1e-4);
    EXPECT_NEAR(p.y(), 20, 1e-4);
    o.setReverseX(true), o.setRotate(0);
    CMatrix2D r;
    o.composeLocalMatrix(r);
    // Reversal mirrors about the anchor: local x 0 lies 10 left of anchor 10, so it lands 10 right
    // of it, 100 + 10 + 10 = 120.
    EXPECT_NEAR(r.apply(0, 0).x(), 120, 1e-4);
}

struct Tree {
    std::shared_ptr<CGdiRenderer> renderer = std::make_shared<CGdiRenderer>();
    std::shared_ptr<CSelvaneLayer> root;
    Tree() {
        renderer->initializeWithSize(64, 48);
        root = std::make_shared<CSelvaneLayer>(renderer, nullptr);
    }
    std::shared_ptr<CSelvaneLayer> image() { return CSelvaneLayer::createImage(renderer, nullptr); }
};

// Collects ids in the map's own order so tests can check how children are kept.
std::vector<std::string> ids(const CLayerSet::ChildMap& map) {
    std::vector<std::string> out;
    for (const auto& [id, node] : map) out.push_back(id);
    return out;
}

// setNode returns false when it places the node and true when it refuses. Missing containers on a
// dotted path are created, a path through an image is refused without adding anything, and
// removing with nullptr takes only the last segment, leaving containers behind.
TEST(LayerSetTest, DottedPathsCreateContainersAndNeverDescendIntoImages) {
    Tree t;
    auto c = t.image();
    ASSERT_FALSE(t.root->setNode("a.b.c", c));
    ASSERT_TRUE(t.root->findNode("a"));
    EXPECT_EQ(t.root->findNode("a")->getKind(), NodeContainer);
    EXPECT_EQ(t.root->findNode("a.b")->getKind(), NodeContainer);
    EXPECT_EQ(t.root->findNode("a.b.c"), c);
    EXPECT_TRUE(t.root->setNode("a.b.c.d", t.image()));  // c is an image
    EXPECT_FALSE(t.root->findNode("a.b.c.d"));
    EXPECT_FALSE(t.root->findNode(""));
    EXPECT_FALSE(t.root->findNode("missing.x"));
    ASSERT_FALSE(t.root->setNode("a.b.c", nullptr));
    EXPECT_FALSE(t.root->findNode("a.b.c"));
    EXPECT_TRUE(t.root->findNode("a.b"));
}

TEST(LayerSetTest, ChangesStayOnTheBackPageUntilFlip) {
    Tree t;
    auto bg = t.image();
    t.root->setNode("bg", bg);
    EXPECT_TRUE(t.root->foreChildren().empty());  // the map was separated
    EXPECT_EQ(ids(t.root->backChildren()), std::vector<std::string>{"bg"});
    t.root->flip();
    EXPECT_EQ(ids(t.root->foreChildren()), std::vector<std::string>{"bg"});

    // Attribute strings are scaled: alpha 51 becomes 51 / 255 = 0.2, xscale 50 becomes 0.5, and a
    // clip with three fields instead of four is dropped.
    bg->applyProperties({{"left", "12.5"}, {"alpha", "51"}, {"xscale", "50"}, {"layermode", "screen"}, {"clip", "1,2,3"}});
    EXPECT_EQ(bg->getLeft(), 0.0f);  // fore page unchanged
    EXPECT_EQ(bg->peekBackPage()->getLeft(), 12.5f);
    EXPECT_NE(bg->peekBackPage(), bg->peekForePage());
    t.root->flip();
    EXPECT_EQ(bg->getLeft(), 12.5f);
    EXPECT_FLOAT_EQ(bg->getAlpha(), 0.2f);
    EXPECT_FLOAT_EQ(bg->getXScale(), 0.5f);
    EXPECT_EQ(bg->getLayerMode(), LayerModeScreen);
    EXPECT_EQ(bg->getClip().width(), 0.0f);  // three fields: ignored
    // With no edits since the flip both pages are one object, and a further flip keeps the values.
    EXPECT_EQ(bg->peekBackPage(), bg->peekForePage());
    t.root->flip();
    EXPECT_EQ(bg->getLeft(), 12.5f);

    // A removed node stays shown until the flip.
    t.root->setNode("bg", nullptr);
    EXPECT_EQ(ids(t.root->foreChildren()), std::vector<std::string>{"bg"});
    t.root->flip();
    EXPECT_TRUE(t.root->foreChildren().empty());
}

TEST(LayerSetTest, ChildrenDrawInIdOrder) {
    Tree t;
    for (const char* id : {"10", "2", "b", "-1"}) t.root->setNode(id, t.image());
    EXPECT_EQ(ids(t.root->backChildren()), (std::vector<std::string>{"-1", "2", "10", "b"}));
}

std::shared_ptr<CSurface> solid(int w, int h, int format, std::uint32_t colour) {
    auto s = std::make_shared<CSurface>();
    s->create(w, h, format, 0);
    s->fill(colour);
    return s;
}

TEST(LayerSetTest, HitTestsUseTheAlphaThresholdAndTheTransform) {
    Tree t;
    auto node = t.image();
    auto surface = solid(10, 10, 2, 0x7F000000);  // alpha 127
    node->setSurface(surface);
    node->setLeft(20), node->setTop(20);
    t.root->setNode("n", node);
    t.root->flip();
    t.root->update(CMatrix2D(), 1);
    // The 10 × 10 image at (20, 20) covers 20..29 each way, so 19 and 30 miss at threshold 0.
    EXPECT_TRUE(node->hitTest(20, 20));  // threshold 0: bounding box
    EXPECT_FALSE(node->hitTest(19, 20));
    EXPECT_FALSE(node->hitTest(30, 25));
    // A pixel hits only when its alpha reaches the threshold, and the threshold is set on the back
    // page, so each change needs a flip.
    node->setClickableThreshold(128);
    t.root->flip();
    EXPECT_FALSE(node->hitTest(25, 25));
    node->setClickableThreshold(127);
    t.root->flip();
    EXPECT_TRUE(node->hitTest(25, 25));
    // Rotated by 90° about its top-left: it now covers x 11..20.
    node->setRotate(90);
    t.root->flip();
    t.root->update(CMatrix2D(), 1);
    EXPECT_TRUE(node->hitTest(15, 25));
    EXPECT_FALSE(node->hitTest(25, 25));
}

// A mask is kept only when it is format 0 and exactly the image's size; otherwise getMask stays
// empty.
TEST(LayerSetTest, MasksMustMatchTheImage) {
    Tree t;
    auto layer = t.renderer->createLayer();
    layer->setSurface(solid(4, 4, 2, 0xFFFFFFFF));
    layer->setMask(solid(3, 4, 0, 0));
    EXPECT_FALSE(layer->getMask());
    layer->setMask(solid(4, 4, 2, 0));
    EXPECT_FALSE(layer->getMask());
    auto mask = solid(4, 4, 0, 0);
    layer->setMask(mask);
    EXPECT_EQ(layer->getMask(), mask);
}

// b sits in container g made by the dotted path, so nested children count. Expected right and
// bottom are one less than position plus size: 3 + 10 − 1 = 12 from a, 20 + 2 − 1 = 21 from b.
TEST(LayerSetTest, BoundingBoxCoversTransformedChildren) {
    Tree t;
    auto a = t.image();
    a->setSurface(solid(10, 5, 1, 0));
    a->setLeft(3), a->setTop(4);
    auto b = t.image();
    b->setSurface(solid(2, 2, 1, 0));
    b->setLeft(-6), b->setTop(20);
    t.root->setNode("a", a), t.root->setNode("g.b", b);
    t.root->flip();
    TRect<float> box;
    ASSERT_TRUE(t.root->childrenBoundingBox(box, CMatrix2D(), false));
    EXPECT_EQ(box.left(), -6.0f);
    EXPECT_EQ(box.top(), 4.0f);
    EXPECT_EQ(box.right(), 12.0f);
    EXPECT_EQ(box.bottom(), 21.0f);
}

}  // namespace
}  // namespace selvane
