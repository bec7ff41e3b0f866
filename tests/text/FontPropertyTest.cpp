/*
 * Checks CFontProperty's stored form byte for byte against a layout built by hand, round trips
 * through CSerializer, converts tag attributes with apply, and checks toTagText. Bytes appends
 * little-endian values and notes each field number's offset; stream then adds the table of those
 * offsets after the data, in the layout the test expects CSerializer to write.
 */
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "files/CharacterSet.h"
#include "save/CSerializer.h"
#include "text/CFontProperty.h"

namespace selvane {
namespace {

// Little-endian bytes, written field by field from the stored form's table.
struct Bytes {
    std::string data;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> entries;

    // The entry notes the offset before the four bytes are appended, low byte first; 0xFFFFFF
    // becomes FF FF FF 00.
    Bytes& u32(std::uint32_t field, std::uint32_t v) {
        entries.emplace_back(field, static_cast<std::uint32_t>(data.size()));
        for (int s = 0; s < 32; s += 8) data.push_back(static_cast<char>(v >> s));
        return *this;
    }
    Bytes& f32(std::uint32_t field, float v) {
        // The float's bit pattern is copied, so the stored bytes are its IEEE bits, not a
        // converted integer.
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return u32(field, bits);
    }
    Bytes& u8(std::uint32_t field, std::uint8_t v) {
        entries.emplace_back(field, static_cast<std::uint32_t>(data.size()));
        data.push_back(static_cast<char>(v));
        return *this;
    }
    Bytes& str(std::uint32_t field, const std::string& v) {
        // A string is a u32 length under the field's number followed by the raw bytes with no
        // terminator; only the length gets a table entry.
        u32(field, static_cast<std::uint32_t>(v.size()));
        data += v;
        return *this;
    }
    // The data, then the one scope's table and the table's offset.
    std::string stream() const {
        // The table is built in a separate Bytes with field 0 throughout; its own entries are
        // thrown away and only its bytes are appended.
        Bytes table;
        table.u32(0, 1).u32(0, 0).u32(0, static_cast<std::uint32_t>(entries.size()));
        for (const auto& [field, offset] : entries) table.u32(0, field).u32(0, offset);
        table.u32(0, static_cast<std::uint32_t>(data.size()));
        return data + table.data;
    }
};

std::string serialized(const CFontProperty& p) {
    CSerializer out;
    p.serialize(out);
    return out.finish().toString();
}

TEST(FontProperty, DefaultsSerializeToTheGoldenBytes) {
    // The face is the Shift-JIS form of the default face name, as the tag-text test checks with
    // utf8ToSjis.
    const std::string face = "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E";
    Bytes expected;
    // Fields follow the written order, not numeric order: 35 comes first and 10 sits between 6 and
    // 7.
    expected.u32(35, 1)
        .f32(3, 0).f32(4, 0).f32(5, 640).f32(6, 480)
        .f32(10, 1.0f)
        .f32(7, 0).f32(8, 0).u8(9, 1)
        .f32(11, 1.0f).f32(12, 1.0f).f32(13, 0)
        .u32(14, 0).u8(15, 1)
        .f32(16, 1.0f).f32(17, 1.0f).f32(18, 1.0f).f32(19, 0)
        .str(1, face).str(2, face)
        .u8(20, 24).u8(21, 8)
        .f32(22, 0).f32(23, 0).f32(24, 0)
        .f32(33, 0).f32(34, 0)
        .u32(25, 0xFFFFFF).u32(26, 0).u32(27, 0)
        .u32(28, 0).u32(29, 0)
        .u8(30, 0).u8(31, 1)
        .u32(36, 0);
    EXPECT_EQ(serialized(CFontProperty()), expected.stream());
}

TEST(FontProperty, ChangedFieldsLandUnderTheirOwnNumbers) {
    CFontProperty p;
    p.entireAlpha = 0.5f;
    p.entireAnchorX = 7;
    p.size = 30;
    p.kerning = 2;
    p.overflow = -1;
    const std::string bytes = serialized(p);
    const auto floatAt = [&](std::size_t at) {
        float v;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    };
    // Offsets of the written order: entirealpha at 20, entireanchorx at 24,
    // size at 100, kerning at 114, overflow at 144.
    EXPECT_EQ(floatAt(20), 0.5f);
    EXPECT_EQ(floatAt(24), 7.0f);
    EXPECT_EQ(static_cast<unsigned char>(bytes[100]), 30);
    EXPECT_EQ(floatAt(114), 2.0f);
    // overflow −1 is stored as a 32-bit value, so its bytes are four 0xFF.
    EXPECT_EQ(bytes.substr(144, 4), std::string("\xFF\xFF\xFF\xFF", 4));
}

CFontProperty everyFieldChanged() {
    CFontProperty p;
    p.left = 1, p.top = 2, p.width = 3, p.height = 4, p.entireAnchorX = 5, p.entireAnchorY = 6;
    p.anchorCenter = false, p.entireAlpha = 0.25f, p.entireXScale = 2, p.entireYScale = 3, p.entireRotate = 45;
    p.layerMode = 4, p.visible = false, p.alpha = 0.5f, p.xscale = 1.5f, p.yscale = 0.5f, p.rotate = 10;
    p.face = "Serif", p.rubyFace = "Sans", p.size = 30, p.rubySize = 12;
    p.spaceTop = 1, p.spaceMiddle = 2, p.spaceBottom = 3, p.kerning = 4, p.rubyKerning = 5;
    p.color = 0x123456, p.shadowColor = 0x654321, p.outlineColor = 0xABCDEF;
    p.align = TextAlignEqualize, p.style = 0x7F, p.vertical = true, p.hung = false, p.overflow = 2;
    return p;
}

TEST(FontProperty, EveryFieldRoundTripsAndMissingFieldsKeepTheirValues) {
    const CFontProperty original = everyFieldChanged();
    CFontProperty loaded;
    CSerializer in(CMemory::copyOf(serialized(original)));
    loaded.deserialize(in);
    EXPECT_EQ(loaded, original);

    CSerializer only;
    // A stream holding only field 20 (size) changes size alone; every other field keeps the value
    // it had before deserialize.
    only.put(20, std::uint8_t{40});
    CSerializer partial(only.finish());
    CFontProperty kept = original;
    kept.deserialize(partial);
    CFontProperty expected = original;
    expected.size = 40;
    EXPECT_EQ(kept, expected);
}

struct ApplyCase {
    FontAttributes attributes;
    std::function<bool(const CFontProperty&)> check;
    const char* what;
};

TEST(FontProperty, AttributesConvertAsTheTagsWriteThem) {
    // Worked cases: 300 keeps its low 8 bits, 300 − 256 = 44; "x12" converts to 0; "2" is a
    // non-zero flag, so vertical is true; "Size" is ignored, so size keeps the default 24.
    const std::vector<ApplyCase> cases = {
        {{{"size", "300"}}, [](const auto& p) { return p.size == 44; }, "size keeps its low 8 bits"},
        {{{"color", "ff0000"}}, [](const auto& p) { return p.color == 0xFF0000; }, "hex colour"},
        {{{"color", "0xff0000"}}, [](const auto& p) { return p.color == 0xFF0000; }, "hex colour with 0x"},
        {{{"style", "outline_shadow"}}, [](const auto& p) { return p.style == 0x06; }, "outline_shadow"},
        {{{"style", "bold,italic,nonsense"}}, [](const auto& p) { return p.style == 0x18; }, "style list"},
        {{{"entirealpha", "51"}, {"alpha", "255"}},
         [](const auto& p) { return p.entireAlpha == 51.0f / 255.0f && p.alpha == 1.0f; }, "alpha in 255ths"},
        {{{"xscale", "150"}, {"entireyscale", "50"}},
         [](const auto& p) { return p.xscale == 1.5f && p.entireYScale == 0.5f; }, "scales in percent"},
        {{{"layermode", "screen"}, {"align", "right"}},
         [](const auto& p) { return p.layerMode == 4 && p.align == TextAlignRight; }, "words"},
        {{{"layermode", "glow"}, {"align", "justify"}},
         [](const auto& p) { return p.layerMode == 0 && p.align == TextAlignLeft; }, "unknown words are ignored"},
        {{{"left", "x12"}, {"hung", "0"}, {"vertical", "2"}},
         [](const auto& p) { return p.left == 0 && !p.hung && p.vertical; }, "atof/atoi conversions"},
        {{{"face", "Serif"}, {"overflow", "-3"}, {"Size", "99"}},
         [](const auto& p) { return p.face == "Serif" && p.overflow == -3 && p.size == 24; },
         "text, overflow, and names matched in lower case only"},
    };
    for (const ApplyCase& c : cases) {
        // Each case starts from a default property, so a failed check shows only that case's
        // attributes.
        CFontProperty p;
        p.apply(c.attributes);
        EXPECT_TRUE(c.check(p)) << c.what;
    }
    CFontProperty p;
    p.apply({{"style", "shadow"}});
    p.apply({{"style", "bold"}});
    EXPECT_EQ(p.style, 0x08u) << "style replaces the whole set";
}

TEST(FontProperty, TagTextOfTheDefaultFont) {
    const std::string face = "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E";
    EXPECT_EQ(face, utf8ToSjis("ＭＳ ゴシック"));
    // Alpha is written in 255ths and scales in percent, colours are hex with 0x, and style is
    // empty when no style bit is set.
    EXPECT_EQ(CFontProperty().toTagText(),
              "font,left,0,top,0,width,640,height,480,entirealpha,255,entireanchorx,0,entireanchory,0,"
              "entirerotate,0,alpha,255,rotate,0,size,24,rubysize,8,spacetop,0,spacemiddle,0,spacebottom,0,"
              "kerning,0,rubykerning,0,overflow,0,entirexscale,100,entireyscale,100,xscale,100,yscale,100,"
              "color,0xFFFFFF,shadowcolor,0x0,outlinecolor,0x0,face," + face + ",rubyface," + face +
              ",anchorcenter,1,visible,1,vertical,0,hung,1,layermode,normal,align,left,style,");
}

TEST(FontProperty, TagTextOfChangedValuesReadsBackTheSame) {
    CFontProperty p;
    p.apply({{"entirealpha", "128"}, {"xscale", "33"}, {"left", "0.1"}, {"layermode", "multiply"},
             {"align", "equalize"}, {"style", "strikeout,shadow,bold"}, {"color", "abcdef"}});
    const std::string text = p.toTagText();
    // 0.1 as a float prints as 0.100000001. Style words come out as shadow, bold, strikeout
    // whatever order they were given in, with their commas escaped by backslashes.
    for (const char* piece : {",entirealpha,128,", ",xscale,33,", ",left,0.100000001,", ",color,0xABCDEF,",
                              ",layermode,multiply,align,equalize,style,shadow\\,bold\\,strikeout"})
        EXPECT_NE(text.find(piece), std::string::npos) << piece;
}

}  // namespace
}  // namespace selvane
