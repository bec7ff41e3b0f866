// Decodes the generic PNG and JPEG test images that Debian's golang-1.19-src
// package ships (PngSuite with sng text descriptions, Go's broken samples,
// JPEGs with reference PNGs), installed by scripts/setup.
#include "render/CJpg.h"
#include "render/CPng.h"
#include "render/CSurface.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace selvane {
namespace {

namespace fs = std::filesystem;

// Root of the installed test images. Each test checks it with requireImageData before reading
// anything.
const fs::path kImageData = "/usr/share/go-1.19/src/image";

// Reads the whole file as bytes. A missing or unreadable file yields an empty vector, not an
// error.
std::vector<std::uint8_t> readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string readText(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// What an sng file says the image is, reduced to the pixels the loader must
// produce: 0xAARRGGBB for 32-bit formats, the grey byte for format 0.
struct Reference {
    // format stays -1 until parseSng sets it from the header.
    int width = 0, height = 0, format = -1;
    std::vector<std::uint32_t> pixels;
};

// Returns the text between the brace after "NAME {" and the next closing brace. If the block is
// absent the result is empty; if there is no closing brace, the rest of the text is returned.
std::string block(const std::string& text, const std::string& name)
{
    const std::size_t start = text.find(name + " {");
    if (start == std::string::npos)
        return {};
    const std::size_t open = text.find('{', start);
    return text.substr(open + 1, text.find('}', open) - open - 1);
}

// Reads the integer after the first "key:". atoi skips the spaces in front of it. An absent key
// gives -1.
int number(const std::string& text, const std::string& key)
{
    const std::size_t at = text.find(key + ":");
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + key.size() + 1);
}

Reference parseSng(const std::string& sng)
{
    Reference ref;
    const std::string header = block(sng, "IHDR");
    ref.width = number(header, "width");
    ref.height = number(header, "height");
    const int depth = number(header, "bitdepth");
    const bool palette = header.find("palette") != std::string::npos;
    const bool grey = header.find("grayscale") != std::string::npos;
    const bool alpha = header.find("alpha") != std::string::npos;
    // A palette image has one index sample. Otherwise there is one grey or three colour samples,
    // plus one for alpha.
    const int channels = palette ? 1 : (grey ? 1 : 3) + (alpha ? 1 : 0);

    std::vector<std::uint32_t> colours;
    const std::string plte = block(sng, "PLTE");
    // Each '(' starts an "( r, g, b )" triple. The spaces in the scanf format match any
    // whitespace, and entries start opaque.
    for (std::size_t at = plte.find('('); at != std::string::npos; at = plte.find('(', at + 1)) {
        unsigned r, g, b;
        if (std::sscanf(plte.c_str() + at, "( %u , %u , %u )", &r, &g, &b) == 3)
            colours.push_back(0xFF000000u | r << 16 | g << 8 | b);
    }
    // Transparency is applied only to palette images. Values go to entries in order, and values
    // past the palette's end are ignored.
    const bool transparency = palette && sng.find("tRNS {") != std::string::npos;
    if (transparency) {
        std::istringstream values(block(sng, "tRNS"));
        unsigned a, i = 0;
        while (values >> a && i < colours.size())
            colours[i] = (colours[i] & 0xFFFFFF) | a << 24, ++i;
    }
    // Palette images give 2 with tRNS and 1 without; grey without alpha gives 0; any alpha gives
    // 2; plain colour gives 1.
    ref.format = palette ? (transparency ? 2 : 1) : grey && !alpha ? 0 : alpha ? 2 : 1;

    std::string hex;
    const std::string image = block(sng, "IMAGE");
    // Keeps only the hex digits after the "hex" keyword, which drops spaces and line breaks.
    for (char c : image.substr(image.find("hex") + 3))
        if (std::isxdigit(static_cast<unsigned char>(c)))
            hex += c;
    // Each row rounds up to whole bytes at two hex digits per byte. For example, width 32 RGB at
    // depth 16 is 1536 bits, 192 bytes, 384 digits.
    const std::size_t rowDigits = (std::size_t(ref.width) * channels * depth + 7) / 8 * 2;
    for (int y = 0; y < ref.height; ++y) {
        const std::string row = hex.substr(std::size_t(y) * rowDigits, rowDigits);
        auto sample = [&](int x, int c) -> unsigned {
            // Bit offset of the sample within its row. At depth 8 or more, bit / 4 is its first
            // hex digit, and only two digits are read.
            const std::size_t bit = (std::size_t(x) * channels + c) * depth;
            if (depth >= 8)   // the high byte of 16-bit samples
                return unsigned(std::stoul(row.substr(bit / 4, 2), nullptr, 16));
            const unsigned byte = unsigned(std::stoul(row.substr(bit / 8 * 2, 2), nullptr, 16));
            // Takes the byte that holds the sample, then shifts so the sample, stored high bits
            // first, ends up at the bottom. For example, depth 2 at x=5: bit 10 is in byte 1 and
            // shifts by 4.
            return byte >> (8 - depth - bit % 8) & ((1u << depth) - 1);
        };
        for (int x = 0; x < ref.width; ++x) {
            if (palette) {
                // at() throws for an index past the parsed palette.
                ref.pixels.push_back(colours.at(sample(x, 0)));
            } else if (grey) {
                const unsigned g = sample(x, 0);
                // Grey with alpha becomes a 32-bit pixel with the grey copied into red, green and
                // blue. Plain grey stays the bare byte.
                ref.pixels.push_back(alpha ? sample(x, 1) << 24 | g << 16 | g << 8 | g : g);
            } else {
                ref.pixels.push_back((alpha ? sample(x, 3) : 255u) << 24 | sample(x, 0) << 16 | sample(x, 1) << 8
                                     | sample(x, 2));
            }
        }
    }
    return ref;
}

void requireImageData()
{
    // The fatal failure returns only from this helper, so the calling test goes on running after
    // it.
    if (!fs::exists(kImageData / "png/testdata/pngsuite"))
        FAIL() << kImageData << " is missing: scripts/setup installs golang-1.19-src";
}

TEST(ReferenceImagesTest, EveryPngSuiteImageDecodesToItsFormatAndPixels)
{
    requireImageData();
    int checked = 0;
    // Each .png is checked against the .sng of the same stem. Directory order does not matter.
    for (const auto& entry : fs::directory_iterator(kImageData / "png/testdata/pngsuite")) {
        if (entry.path().extension() != ".png")
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        fs::path sngPath = entry.path();
        sngPath.replace_extension(".sng");
        const Reference ref = parseSng(readText(sngPath));
        CSurface surface;
        ASSERT_FALSE(CPng().load(surface, readBytes(entry.path())));
        ASSERT_EQ(surface.getFormat(), ref.format);
        ASSERT_EQ(surface.getWidth(), ref.width);
        ASSERT_EQ(surface.getHeight(), ref.height);
        for (int y = 0; y < ref.height; ++y)
            for (int x = 0; x < ref.width; ++x)
                ASSERT_EQ(surface.getPixel(x, y), ref.pixels[std::size_t(y * ref.width + x)]) << x << "," << y;
        ++checked;
    }
    // A floor on the count, so a nearly empty directory cannot pass.
    EXPECT_GE(checked, 35);
}

TEST(ReferenceImagesTest, InterlacedPngsMatchTheirPlainTwins)
{
    requireImageData();
    const fs::path dir = kImageData / "png/testdata";
    const std::pair<const char*, const char*> pairs[] = {
        {"gray-gradient.png", "gray-gradient.interlaced.png"},
        {"benchRGB.png", "benchRGB-interlace.png"},
    };
    for (const auto& [plain, interlaced] : pairs) {
        SCOPED_TRACE(interlaced);
        CSurface a, b;
        ASSERT_FALSE(CPng().load(a, readBytes(dir / plain)));
        ASSERT_FALSE(CPng().load(b, readBytes(dir / interlaced)));
        ASSERT_EQ(a.getFormat(), b.getFormat());
        ASSERT_EQ(a.getByteSize(), b.getByteSize());
        // Treats each pixel buffer as one block of getByteSize bytes, starting at the first line.
        EXPECT_EQ(std::memcmp(a.getLine(0), b.getLine(0), a.getByteSize()), 0);
    }
    struct Case {
        const char* file;
        int format;
    };
    for (const Case c : {Case{"benchGray.png", 0}, Case{"benchNRGBA-gradient.png", 2}, Case{"benchNRGBA-opaque.png", 2},
                         Case{"benchPaletted.png", 1}, Case{"benchRGB.png", 1}}) {
        CSurface surface;
        EXPECT_FALSE(CPng().load(surface, readBytes(dir / c.file))) << c.file;
        EXPECT_EQ(surface.getFormat(), c.format) << c.file;
    }
}

TEST(ReferenceImagesTest, BrokenPngsFailCleanly)
{
    requireImageData();
    for (const char* name : {"invalid-crc32.png", "invalid-noend.png", "invalid-trunc.png", "invalid-zlib.png"}) {
        CSurface surface;
        EXPECT_TRUE(CPng().load(surface, readBytes(kImageData / "png/testdata" / name))) << name;
    }
    // Indexes past the end of the palette are harmless: they show opaque black.
    CSurface surface;
    ASSERT_FALSE(CPng().load(surface, readBytes(kImageData / "png/testdata/invalid-palette.png")));
    EXPECT_EQ(surface.getPixel(15, 15), 0xFF000000u);
}

struct Difference {
    int largest = 0;
    double mean = 0;
};

// Channel differences between two decoded images of the same size.
Difference compare(CSurface& a, CSurface& b)
{
    Difference d;
    long sum = 0, count = 0;
    // Grey surfaces keep their value in the low byte. Otherwise the three low bytes, the colour,
    // are compared and alpha is ignored.
    const int channels = a.getFormat() == 0 ? 1 : 3;
    for (int y = 0; y < a.getHeight(); ++y) {
        for (int x = 0; x < a.getWidth(); ++x) {
            const std::uint32_t p = a.getPixel(x, y);
            const std::uint32_t q = b.getPixel(x, y);
            for (int c = 0; c < channels; ++c, ++count) {
                const int diff = std::abs(int(p >> (8 * c) & 0xFF) - int(q >> (8 * c) & 0xFF));
                d.largest = std::max(d.largest, diff);
                sum += diff;
            }
        }
    }
    // An image with no pixels gives a mean of 0 rather than dividing by zero.
    d.mean = count ? double(sum) / double(count) : 0;
    return d;
}

// The reference PNGs were made by a decoder that repeats the samples of
// subsampled channels, where libjpeg interpolates them; on those images edges
// differ by much more than the rounding of the other ones, so they are held
// to the mean difference only.
TEST(ReferenceImagesTest, JpegsMatchTheirReferencePngs)
{
    requireImageData();
    const fs::path dir = kImageData / "testdata";
    struct Case {
        const char* jpeg;
        const char* png;
        int format;
        int largest;
        double mean;
    };
    const Case cases[] = {
        {"video-001.jpeg", "video-001.png", 1, 8, 1.0},
        {"video-001.progressive.jpeg", "video-001.png", 1, 8, 1.0},
        // Ends after its first scans with a proper end marker: a complete,
        // coarser picture, not a damaged file.
        {"video-001.progressive.truncated.jpeg", "video-001.progressive.truncated.png", 1, 8, 1.0},
        {"video-005.gray.jpeg", "video-005.gray.png", 0, 8, 1.0},
        {"video-001.221212.jpeg", "video-001.221212.png", 1, 255, 1.5},
        {"video-001.separate.dc.progression.jpeg", "video-001.png", 1, 255, 2.5},
        {"video-001.separate.dc.progression.progressive.jpeg", "video-001.png", 1, 255, 2.5},
        // RGB stored without colour transform, red subsampled 2 × 2.
        {"video-001.rgb.jpeg", "video-001.rgb.png", 1, 255, 6.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.jpeg);
        CSurface jpeg, png;
        // The reference is decoded by CPng, so a PNG decoding fault would show up here too.
        ASSERT_FALSE(CJpg().load(jpeg, readBytes(dir / c.jpeg)));
        ASSERT_FALSE(CPng().load(png, readBytes(dir / c.png)));
        EXPECT_EQ(jpeg.getFormat(), c.format);
        ASSERT_EQ(jpeg.getWidth(), png.getWidth());
        ASSERT_EQ(jpeg.getHeight(), png.getHeight());
        const Difference d = compare(jpeg, png);
        // A largest of 255 makes the peak check always pass, which leaves only the mean.
        EXPECT_LE(d.largest, c.largest);
        EXPECT_LE(d.mean, c.mean);
    }
}

TEST(ReferenceImagesTest, ProgressiveJpegsDecodeLikeTheirBaselineTwins)
{
    requireImageData();
    const fs::path dir = kImageData / "testdata";
    int pairs = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        const std::size_t at = name.find(".progressive.jpeg");
        // Only q50 progressive files are paired. The baseline twin is the same name without
        // ".progressive", so "a.q50.progressive.jpeg" pairs with "a.q50.jpeg".
        if (at == std::string::npos || name.find("q50") == std::string::npos)
            continue;
        SCOPED_TRACE(name);
        CSurface progressive, baseline;
        ASSERT_FALSE(CJpg().load(progressive, readBytes(entry.path())));
        ASSERT_FALSE(CJpg().load(baseline, readBytes(dir / (name.substr(0, at) + ".jpeg"))));
        EXPECT_EQ(progressive.getFormat(), name.find("gray") != std::string::npos ? 0 : 1);
        ASSERT_EQ(progressive.getByteSize(), baseline.getByteSize());
        // The two decodes must agree within 1 per channel.
        EXPECT_LE(compare(progressive, baseline).largest, 1);
        ++pairs;
    }
    // A floor on the pair count, so the name filter cannot silently match nothing.
    EXPECT_GE(pairs, 8);
}

TEST(ReferenceImagesTest, CmykJpegFails)
{
    requireImageData();
    CSurface surface;
    EXPECT_TRUE(CJpg().load(surface, readBytes(kImageData / "testdata/video-001.cmyk.jpeg")));
}

}  // namespace
}  // namespace selvane
