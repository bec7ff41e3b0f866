// Small scenes compared with PNG files made by this renderer and checked by
// eye once. SELVANE_UPDATE_GOLDEN=1 writes them again after an intended
// change.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <span>

#include "display/CGdiRenderer.h"
#include "display/CSelvaneLayer.h"
#include "render/CPng.h"
#include "render/CSurface.h"
#include "support/TempDir.h"

namespace selvane {
namespace {

// SELVANE_TEST_DATA, when set, replaces the tests/data root, which is otherwise relative to the
// working directory.
std::filesystem::path goldenPath(const std::string& name) {
    const char* data = std::getenv("SELVANE_TEST_DATA");
    const std::filesystem::path base = data ? data : "tests/data";
    return base / "display" / (name + ".png");
}

// Calls at for every pixel and stores the result as one 32-bit word in its row.
std::shared_ptr<CSurface> pattern(int w, int h, int format, const std::function<std::uint32_t(int, int)>& at) {
    auto s = std::make_shared<CSurface>();
    s->create(w, h, format, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) reinterpret_cast<std::uint32_t*>(s->getLine(y))[x] = at(x, y);
    return s;
}

struct Golden {
    std::shared_ptr<CGdiRenderer> renderer = std::make_shared<CGdiRenderer>();
    std::shared_ptr<CSelvaneLayer> root;
    Golden() {
        renderer->initializeWithSize(64, 48);
        root = std::make_shared<CSelvaneLayer>(renderer, nullptr);
        // Background "0" draws before the numbered layers and fills the screen: red x × 4 reaches
        // 252 at x 63 and green y × 5 reaches 235 at y 47, both within a byte.
        add("0", pattern(64, 48, 1, [](int x, int y) {
            return 0xFF000000u | static_cast<std::uint32_t>(x * 4) << 16 | static_cast<std::uint32_t>(y * 5) << 8 | 0x40;
        }));
    }
    std::shared_ptr<CSelvaneLayer> add(const std::string& id, std::shared_ptr<ISurface> surface) {
        auto node = CSelvaneLayer::createImage(renderer, nullptr);
        node->setSurface(std::move(surface));
        root->setNode(id, node);
        return node;
    }
    // One cycle with no black fill, since the background layer covers every pixel.
    void check(const std::string& name) {
        root->flip();
        root->update(CMatrix2D(), 1);
        root->clearDirtyFlags();
        root->draw(CMatrix2D(), 1);
        CSurface& screen = renderer->getBackBuffer();
        const auto path = goldenPath(name);
        // With the variable set the PNG is written before it is read back, so the comparison then
        // checks the file against the scene just drawn.
        if (std::getenv("SELVANE_UPDATE_GOLDEN")) {
            std::vector<std::uint8_t> png;
            ASSERT_FALSE(CPng::save(screen, png, 9));
            std::filesystem::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        }
        const std::string bytes = test::readFile(path);
        ASSERT_FALSE(bytes.empty()) << path;
        CSurface golden;
        ASSERT_FALSE(CPng().load(golden, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())));
        ASSERT_EQ(golden.getWidth(), 64);
        ASSERT_EQ(golden.getHeight(), 48);
        int differences = 0;
        // Alpha is masked off; only the first five differing pixels are reported one by one, while
        // the count covers them all.
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                if ((golden.getPixel(x, y) & 0x00FFFFFF) != (screen.getPixel(x, y) & 0x00FFFFFF) && differences++ < 5)
                    ADD_FAILURE() << name << " differs at " << x << "," << y;
        EXPECT_EQ(differences, 0);
    }
};

// Alpha falls by 5 per unit of squared distance from (7, 7): at (10, 7) it is 255 − 45 = 210, and
// it reaches 0 where dx² + dy² ≥ 51.
std::uint32_t disc(int x, int y, std::uint32_t colour) {
    const int dx = x - 7, dy = y - 7;
    const int alpha = std::max(0, 255 - (dx * dx + dy * dy) * 5);
    return static_cast<std::uint32_t>(alpha) << 24 | colour;
}

TEST(GoldenScenesTest, BlendModesWithLayerAndSourceAlpha) {
    Golden g;
    // Each mode gets a column at its listed left, 16 apart: a disc with per-pixel alpha at top 4
    // and an opaque ramp with layer alpha 160 at top 26. Ids 1..8 sort numerically, so layers draw
    // in the order added.
    const std::pair<const char*, const char*> modes[] = {{"normal", "2"}, {"add", "18"}, {"multiply", "34"}, {"screen", "50"}};
    int i = 1;
    for (const auto& [mode, left] : modes) {
        auto node = g.add(std::to_string(i++), pattern(14, 14, 2, [](int x, int y) { return disc(x, y, 0xE0A020); }));
        node->applyProperties({{"left", left}, {"top", "4"}, {"layermode", mode}});
        auto faded = g.add(std::to_string(i++), pattern(14, 14, 1, [](int x, int) { return 0xFF206000u + static_cast<std::uint32_t>(x * 16); }));
        faded->applyProperties({{"left", left}, {"top", "26"}, {"layermode", mode}, {"alpha", "160"}});
    }
    g.check("blend-modes");
}

TEST(GoldenScenesTest, TransformsClipsMasksAndColourKey) {
    Golden g;
    const auto checker = [](int x, int y) { return ((x / 4 + y / 4) & 1) ? 0xFFFFFFFFu : 0xFF203080u; };
    g.add("1", pattern(16, 16, 1, checker))->applyProperties({{"left", "6"}, {"top", "6"}, {"rotate", "30"}, {"anchorx", "8"}, {"anchory", "8"}});
    g.add("2", pattern(16, 16, 1, checker))->applyProperties({{"left", "28"}, {"top", "2"}, {"xscale", "150"}, {"yscale", "75"}});
    g.add("3", pattern(16, 16, 1, checker))->applyProperties({{"left", "4"}, {"top", "30"}, {"clip", "4,4,8,8"}, {"reversex", "1"}});
    // Pixels where (x + y) % 5 is 0 are pure green and match the key, so the background shows
    // there.
    auto keyed = g.add("4", pattern(16, 16, 1, [](int x, int y) { return (x + y) % 5 == 0 ? 0xFF00FF00u : 0xFFC03030u; }));
    keyed->applyProperties({{"left", "24"}, {"top", "28"}});
    keyed->setLayerMode(LayerModeColorKey);
    keyed->setColorKey(0x00FF00);
    auto masked = g.add("5", pattern(16, 16, 1, checker));
    masked->applyProperties({{"left", "44"}, {"top", "28"}});
    auto mask = std::make_shared<CSurface>();
    mask->create(16, 16, 0, 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) mask->getLine(y)[x] = static_cast<std::uint8_t>(x * 17);
    masked->setMask(mask);
    g.check("transforms");
}

}  // namespace
}  // namespace selvane
