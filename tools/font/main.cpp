// selvane-font: makes rendered font files (.rft) for games, lists the
// installed families as a game names them, and renders sample text.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "files/FileFactory.h"
#include "files/TextEncoding.h"
#include "font/CFontRenderer.h"
#include "font/CFreeTypeFont.h"
#include "font/CSystemFont.h"
#include "font/GlyphCompose.h"
#include "font/RftWriter.h"
#include "font/SystemFontNames.h"
#include "font/WindowsFontMap.h"
#include "render/CPng.h"
#include "render/CSurface.h"

namespace {

using namespace selvane;

// Printed to stderr whenever parsing fails or a command returns 2, that is, when required options
// are missing or the command is unknown.
constexpr const char* kUsage =
    "usage: selvane-font COMMAND [options]\n"
    "  make-rft --font=FACE --size=N --output=FILE   rasterise FACE into a rendered font file\n"
    "  list                                          installed families as games name them, and\n"
    "                                                what each Windows family maps to\n"
    "  show --font=FACE --size=N --text=TEXT --output=PNG   render a line of text\n"
    "FACE is a font file (TrueType/OpenType) or an installed family (\"IPAGothic\",\n"
    "\"ＭＳ ゴシック\", \"@ＭＳ ゴシック\" for vertical writing).\n"
    "make-rft options:\n"
    "  --version=0|1|2|3        file version (default 1); 2 holds 32-bit colour glyphs\n"
    "  --utf8                   version 3 only: UTF-16 codes instead of Shift_JIS codes\n"
    "  --colour-32              version 3 only: 32-bit colour glyphs\n"
    "  --ranges=LOW-HIGH,...    codes to render, hexadecimal, in the file's codes\n"
    "                           (default: every code of the version the face has)\n"
    "  --colour=RRGGBB          colour of 32-bit glyphs (default FFFFFF)\n"
    "show options:\n"
    "  --bold --italic --underline --strikeout --shadow --outline\n"
    "  --colour=RRGGBB --shadow-colour=RRGGBB --outline-colour=RRGGBB\n";

// Filled by parseOptions; the defaults apply to any option not given, and ranges collects the
// codes of every --ranges option in order.
struct Options {
    std::string command, font, output, text;
    int size = 24;
    int version = 1;
    bool utf8 = false, colour32 = false;
    bool bold = false, italic = false, underline = false, strikeout = false, shadow = false, outline = false;
    std::uint32_t colour = 0xFFFFFF, shadowColour = 0x000000, outlineColour = 0x000000;
    std::vector<RftRange> ranges;
};

// Like the other helpers here, returns true on failure. It accepts one to eight characters that
// strtoul reads whole as hexadecimal: "FF" stores 255 and succeeds, while "1G" stores 1 but fails
// because the parse stops at G.
bool parseHex(std::string_view text, std::uint32_t& value) {
    if (text.empty() || text.size() > 8) return true;
    char* end = nullptr;
    const std::string copy(text);
    value = static_cast<std::uint32_t>(std::strtoul(copy.c_str(), &end, 16));
    return *end != '\0';
}

// Reads comma-separated items, each LOW or LOW-HIGH in hexadecimal, and appends them to ranges;
// "20-7E,A1" gives {0x20, 0x7E} and {0xA1, 0xA1}, since a lone code is its own high end. An empty
// item, a reversed pair or a code above 0xFFFF fails, leaving the items already parsed in ranges.
bool parseRanges(std::string_view text, std::vector<RftRange>& ranges) {
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const std::string_view range = text.substr(0, comma);
        const std::size_t dash = range.find('-');
        std::uint32_t low = 0, high = 0;
        if (parseHex(range.substr(0, dash), low)) return true;
        high = low;
        if (dash != std::string_view::npos && parseHex(range.substr(dash + 1), high)) return true;
        if (high < low || high > 0xFFFF) return true;
        ranges.push_back({low, high});
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    }
    return false;
}

// The first argument is the command; each later argument must match one option, either a prefix
// ending in = followed by its value, or an exact flag.
bool parseOptions(int argc, char** argv, Options& options) {
    if (argc < 2) return true;
    options.command = argv[1];
    for (int i = 2; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // Yields the text after name when the argument begins with it, so "--size=24" gives "24";
        // otherwise it yields nothing.
        const auto value = [&](std::string_view name) -> std::optional<std::string_view> {
            if (argument.rfind(name, 0) != 0) return std::nullopt;
            return argument.substr(name.size());
        };
        if (auto v = value("--font=")) options.font = *v;
        else if (auto v = value("--output=")) options.output = *v;
        else if (auto v = value("--text=")) options.text = *v;
        else if (auto v = value("--size=")) options.size = std::atoi(std::string(*v).c_str());
        else if (auto v = value("--version=")) options.version = std::atoi(std::string(*v).c_str());
        else if (auto v = value("--ranges=")) { if (parseRanges(*v, options.ranges)) return true; }
        else if (auto v = value("--colour=")) { if (parseHex(*v, options.colour)) return true; }
        else if (auto v = value("--shadow-colour=")) { if (parseHex(*v, options.shadowColour)) return true; }
        else if (auto v = value("--outline-colour=")) { if (parseHex(*v, options.outlineColour)) return true; }
        else if (argument == "--utf8") options.utf8 = true;
        else if (argument == "--colour-32") options.colour32 = true;
        else if (argument == "--bold") options.bold = true;
        else if (argument == "--italic") options.italic = true;
        else if (argument == "--underline") options.underline = true;
        else if (argument == "--strikeout") options.strikeout = true;
        else if (argument == "--shadow") options.shadow = true;
        else if (argument == "--outline") options.outline = true;
        else return true;
    }
    // Size must be 1 to 255 and version 0 to 3; a number atoi cannot read becomes 0, which fails
    // the size check but passes as version 0.
    return options.size <= 0 || options.size > 255 || options.version < 0 || options.version > 3;
}

// Anything that is not an existing regular file, including a path whose check fails, is taken as
// an installed family name.
bool isFontFile(const std::string& face) {
    std::error_code error;
    return std::filesystem::is_regular_file(face, error);
}

// The file a face is read from: the named file, or the installed family's.
std::string fileOfFace(const std::string& face) {
    if (isFontFile(face)) return face;
    // A leading @ asks for vertical writing of the same family, so the lookup uses the name
    // without it; an uninstalled family gives an empty path.
    const std::string family = face.starts_with('@') ? face.substr(1) : face;
    const auto found = findSystemFace(family, false, false);
    return found ? found->path : std::string();
}

// A font file goes to CFreeTypeFont under its absolute path and anything else to CSystemFont as a
// family name; both get the Shift_JIS charset and the size, bold and italic options, and a failing
// setFont gives nullptr.
std::shared_ptr<CFont> openFace(const Options& options) {
    std::shared_ptr<CFont> font;
    std::string face = options.font;
    if (isFontFile(face)) {
        font = std::make_shared<CFreeTypeFont>(std::make_shared<CFileFactory>());
        face = std::filesystem::absolute(face).string();
    } else {
        font = std::make_shared<CSystemFont>();
    }
    if (font->setFont(face, kShiftJisCharset, options.size, options.bold, options.italic)) return nullptr;
    return font;
}

// Returns true when the file cannot be opened or fully written, either of which leaves the stream
// not good.
bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return !out.good();
}

// Which codes the face really has a character for, so the file holds no
// missing-glyph boxes for the many Shift_JIS codes that are no characters.
class CharacterCheck {
public:
    // If the library or the face cannot be set up, m_face stays null and has() then reports every
    // code as present, so the check excludes nothing; this is also what happens with the empty
    // path fileOfFace gives for an uninstalled family.
    explicit CharacterCheck(const std::string& path) {
        if (FT_Init_FreeType(&m_library) || FT_New_Face(m_library, path.c_str(), 0, &m_face)) m_face = nullptr;
    }
    // The face is released before the library it was opened from.
    ~CharacterCheck() {
        if (m_face) FT_Done_Face(m_face);
        if (m_library) FT_Done_FreeType(m_library);
    }
    bool has(std::uint16_t code, TextEncoding encoding) const {
        if (!m_face) return true;
        // A code with no Unicode character, signalled by 0, or one the face maps to glyph index 0,
        // the missing glyph, counts as absent.
        const std::uint32_t character = unicodeOfCode(code, encoding);
        return character != 0 && FT_Get_Char_Index(m_face, character) != 0;
    }

private:
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
};

// Returns 2 when --font or --output is missing so main prints the usage, 1 when the face cannot be
// opened or the file cannot be made or written, and 0 on success.
int makeRftCommand(const Options& options) {
    if (options.font.empty() || options.output.empty()) return 2;
    auto font = openFace(options);
    if (!font) {
        std::fprintf(stderr, "selvane-font: cannot use the face \"%s\"\n", options.font.c_str());
        return 1;
    }
    RftMakeOptions make;
    make.version = static_cast<RftVersion>(options.version);
    make.utf8 = options.utf8;
    make.colour = options.colour32;
    make.colourValue = options.colour;
    make.codes = options.ranges;
    const CharacterCheck check(fileOfFace(options.font));
    // Codes are read as UTF-8 text only for a version 3 file with --utf8; every other case checks
    // them as Shift_JIS.
    const TextEncoding encoding = make.version == RftVersion::Rft3 && options.utf8 ? TextEncoding::Utf8
                                                                                    : TextEncoding::ShiftJis;
    // The callback refers to check and encoding by reference; both stay alive until makeRft
    // returns below.
    make.hasCharacter = [&](std::uint16_t code) { return check.has(code, encoding); };
    std::vector<std::uint8_t> bytes;
    if (makeRft(*font, make, bytes) || writeFile(options.output, bytes)) {
        std::fprintf(stderr, "selvane-font: cannot write %s\n", options.output.c_str());
        return 1;
    }
    return 0;
}

int listCommand() {
    std::puts("# installed faces, as games name them");
    for (const std::string& name : systemFontNames()) std::printf("%s\n", name.c_str());
    std::puts("# Windows families");
    for (const std::string& name : mappedWindowsFontNames()) {
        const auto mapping = windowsFontMapping(name);
        // Prints ? when a Windows family has no mapping and "not found" when no installed face
        // answers to the name.
        const auto face = findSystemFace(name, false, false);
        std::printf("%s -> %s (%s)\n", name.c_str(), mapping ? mapping->family.c_str() : "?",
                    face ? face->path.c_str() : "not found");
    }
    return 0;
}

// Renders the text as one line into a PNG, with every glyph top-aligned on a canvas as tall as the
// tallest glyph.
int showCommand(const Options& options) {
    if (options.font.empty() || options.output.empty()) return 2;
    std::string face = isFontFile(options.font) ? std::filesystem::absolute(options.font).string() : options.font;
    CFontRenderer renderer(std::make_shared<CFileFactory>(), nullptr);
    if (renderer.setFont(face, options.size, options.bold, options.italic, options.underline, options.strikeout)) {
        std::fprintf(stderr, "selvane-font: cannot use the face \"%s\"\n", options.font.c_str());
        return 1;
    }
    renderer.setShadowOutline(options.shadow, options.outline);
    // Columns by which neighbouring glyphs overlap: 1 with a shadow, 2 with an outline, 3 with
    // both.
    const int extra = (options.shadow ? 1 : 0) + (options.outline ? 2 : 0);
    std::vector<std::pair<CFontRenderer::CClippedSurface, int>> glyphs;
    // Each glyph is placed at the running width minus extra and then adds its own width minus
    // extra. With extra 3 and glyphs 20 and 15 wide, the first lands at 0 and the second at 17,
    // and the canvas ends 32 wide, at the second glyph's right edge.
    int width = extra, height = 1;
    for (std::size_t at = 0; at < options.text.size();) {
        // The text is taken as UTF-8 one character at a time; characters that give an empty glyph
        // take no room.
        const std::size_t length = characterLength(options.text, at, TextEncoding::Utf8);
        auto glyph = renderer.getGlyph(renderer.decodeChar(std::string_view(options.text).substr(at, length)),
                                       options.colour, options.shadowColour, options.outlineColour);
        at += length;
        if (glyph.empty()) continue;
        glyphs.emplace_back(glyph, width - extra);
        width += glyph.getRect().width() - extra;
        height = std::max(height, glyph.getRect().height());
    }
    CSurface canvas;
    if (canvas.create(width, height, SurfaceFormatAlpha, 0)) return 1;
    // The canvas is cleared first because glyphs are blended over what it holds.
    canvas.clear();
    for (const auto& [glyph, x] : glyphs) {
        const TRect<int>& rect = glyph.getRect();
        for (int y = 0; y < rect.height(); ++y) {
            // Glyph pixels are four bytes each, read from the glyph's rectangle within its
            // surface; glyph row y goes to canvas row y.
            const std::uint8_t* source = glyph.getSurface()->getLine(rect.top() + y) + rect.left() * 4;
            std::uint8_t* target = canvas.getLine(y) + x * 4;
            for (int i = 0; i < rect.width(); ++i) {
                const std::uint8_t* s = source + i * 4;
                // The first three bytes are packed as a colour, first byte lowest, and the fourth
                // is passed as alpha.
                blendOver(target + i * 4, std::uint32_t(s[0]) | std::uint32_t(s[1]) << 8 | std::uint32_t(s[2]) << 16,
                          s[3]);
            }
        }
    }
    std::vector<std::uint8_t> png;
    if (CPng::save(canvas, png, 9) || writeFile(options.output, png)) {
        std::fprintf(stderr, "selvane-font: cannot write %s\n", options.output.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (parseOptions(argc, argv, options)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // An unknown command keeps 2 and so prints the usage, as does any command that returns 2.
    int result = 2;
    if (options.command == "make-rft") result = makeRftCommand(options);
    else if (options.command == "list") result = listCommand();
    else if (options.command == "show") result = showCommand(options);
    if (result == 2) std::fputs(kUsage, stderr);
    return result;
}
