/*
 * Checks how CImageLoaders turns a name into a file and a file into a surface. Each test folder is
 * a TempDir read through FolderFactory, and engineLoaders registers the PNG, JPEG and PSD loaders
 * in that order. The PNG, JPEG and PSD test images decode to surface formats 0, 1 and 2, so a test
 * tells from the format which file and loader won. loadFile and load return true on failure.
 */
#include "ImageWriters.h"
#include "support/TempDir.h"

#include "files/FileFactory.h"
#include "render/CImageLoaders.h"
#include "render/CJpg.h"
#include "render/CPng.h"
#include "render/CPsdLoader.h"
#include "render/CSurface.h"

#include <gtest/gtest.h>

namespace selvane {
namespace {

using test::Bytes;

// Plain files below a test folder, opened the way the game data's files are.
class FolderFactory : public CFileFactory {
public:
    explicit FolderFactory(std::string folder) : m_folder(std::move(folder)) {}
    // Each file the factory creates is rooted at the test folder, so names given to loadFile
    // resolve inside it.
    std::shared_ptr<CFile> create() override
    {
        auto file = CFileFactory::create();
        file->setBaseDirectory(m_folder);
        return file;
    }

private:
    std::string m_folder;
};

std::string asText(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// One image per format, each decoding to a different surface format, so the
// format tells which file and loader were used.
struct Images {
    std::string png, jpeg, psd;
    // Makes a 2 × 2 grey PNG (the recipe's default colour type), a flat 8 × 8 RGB JPEG and a 1 × 1
    // PSD with four channels.
    Images()
    {
        test::PngRecipe grey;
        grey.width = grey.height = 2;
        grey.samples = {1, 2, 3, 4};
        png = asText(test::writePng(grey));
        jpeg = asText(test::writeJpeg(8, 8, 3, Bytes(8 * 8 * 3, 100)));
        test::PsdRecipe psd4;
        psd4.width = psd4.height = 1;
        psd4.channels = {{1}, {2}, {3}, {4}};
        psd = asText(test::writePsd(psd4));
    }
};

// Registration order decides which candidate wins when several files share a name.
std::shared_ptr<CImageLoaders> engineLoaders(const test::TempDir& folder)
{
    auto loaders = std::make_shared<CImageLoaders>(std::make_shared<FolderFactory>(folder.str()));
    loaders->addLoader(std::make_shared<CPng>());
    loaders->addLoader(std::make_shared<CJpg>());
    loaders->addLoader(std::make_shared<CPsdLoader>());
    return loaders;
}

TEST(ImageLoadersTest, NameWithoutExtensionTriesEachLoadersExtensionsInOrder)
{
    const Images images;
    struct Case {
        std::vector<std::pair<std::string, std::string>> files;
        int format;   // -1: the load fails
    };
    // With every candidate present the PNG is taken, and the upper-case .JPEG still counts as the
    // JPEG. A .gif is never tried, and an empty folder fails.
    const Case cases[] = {
        {{{"bg01.png", images.png}, {"bg01.jpg", images.jpeg}, {"bg01.psd", images.psd}}, 0},
        {{{"bg01.jpg", images.jpeg}, {"bg01.psd", images.psd}}, 1},
        {{{"bg01.JPEG", images.jpeg}, {"bg01.psd", images.psd}}, 1},
        {{{"bg01.psd", images.psd}}, 2},
        // A damaged candidate is passed over for the next one.
        {{{"bg01.png", "not a png"}, {"bg01.jpg", images.jpeg}}, 1},
        {{{"bg01.png", "not a png"}}, -1},
        {{{"bg01.gif", images.png}}, -1},
        {{}, -1},
    };
    for (const auto& c : cases) {
        // A new folder per case keeps the files of earlier cases out of the search.
        test::TempDir folder;
        std::string listing;
        for (const auto& [name, bytes] : c.files) {
            folder.write(name, bytes);
            listing += name + " ";
        }
        CSurface surface;
        const bool failed = engineLoaders(folder)->loadFile(surface, "bg01");
        EXPECT_EQ(failed, c.format < 0) << listing;
        if (!failed) {
            EXPECT_EQ(surface.getFormat(), c.format) << listing;
        }
    }
}

TEST(ImageLoadersTest, ExactNameUsesItsExtensionFirstThenEveryLoader)
{
    const Images images;
    test::TempDir folder;
    folder.write("photo.png", images.jpeg);   // misnamed: the PNG loader fails, JPEG takes it
    folder.write("chara/face", images.psd);   // no extension at all
    folder.write("ui.v2/button.psd", images.psd);
    folder.write("ui.v2/button.psd.png", images.png);   // must not be preferred
    auto loaders = engineLoaders(folder);
    struct Case {
        const char* name;
        int format;
    };
    // The backslash form finds the same file as chara/face, and ui.v2/button.psd still loads as
    // the PSD despite the dot in its folder name.
    for (const Case c : {Case{"photo.png", 1}, Case{"chara/face", 2}, Case{"ui.v2/button.psd", 2},
                         Case{"chara\\face", 2}}) {
        CSurface surface;
        ASSERT_FALSE(loaders->loadFile(surface, c.name)) << c.name;
        EXPECT_EQ(surface.getFormat(), c.format) << c.name;
    }
}

// Fails every image, counting how often it was asked.
class FailingLoader : public IImageLoader {
public:
    int loads = 0;
    std::vector<std::string> getExtensions() const override { return {"png"}; }
    bool load(ISurface&, std::span<const std::uint8_t>) override
    {
        ++loads;
        return true;
    }
};

// The failing loader is registered first under png. photo.png costs it one try before JPEG
// succeeds, and broken.png fails with both loaders and adds one more try, giving 2 in all.
TEST(ImageLoadersTest, EachLoaderDecodesAFileAtMostOnce)
{
    const Images images;
    test::TempDir folder;
    folder.write("photo.png", images.jpeg);
    folder.write("broken.png", "not an image");
    CImageLoaders loaders(std::make_shared<FolderFactory>(folder.str()));
    auto failing = std::make_shared<FailingLoader>();
    loaders.addLoader(failing);
    loaders.addLoader(std::make_shared<CJpg>());
    CSurface surface;
    EXPECT_FALSE(loaders.loadFile(surface, "photo.png"));
    EXPECT_EQ(surface.getFormat(), 1) << "the JPEG loader took it";
    EXPECT_EQ(failing->loads, 1);
    EXPECT_TRUE(loaders.loadFile(surface, "broken.png"));
    EXPECT_EQ(failing->loads, 2);
}

TEST(ImageLoadersTest, LoaderListKeepsOneOfEach)
{
    // With no file source at all, load on bytes still works but loadFile finds nothing.
    CImageLoaders loaders{std::shared_ptr<IImageFileSource>()};
    auto png = std::make_shared<CPng>();
    // addLoader returns false on success. A second add of the same loader also returns false, and
    // null is refused with true.
    EXPECT_FALSE(loaders.addLoader(png));
    EXPECT_FALSE(loaders.addLoader(png));
    EXPECT_TRUE(loaders.addLoader(nullptr));
    EXPECT_FALSE(loaders.addLoader(std::make_shared<CJpg>()));

    const Images images;
    CSurface surface;
    const std::string& jpeg = images.jpeg;
    EXPECT_FALSE(loaders.load(surface, std::span(reinterpret_cast<const std::uint8_t*>(jpeg.data()), jpeg.size())));
    EXPECT_EQ(surface.getFormat(), 1);
    EXPECT_TRUE(loaders.loadFile(surface, "anything")) << "no file source: nothing is found";
}

}  // namespace
}  // namespace selvane
