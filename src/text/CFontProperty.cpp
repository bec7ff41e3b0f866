/*
 * Converts font properties between three forms: tag attributes (apply), a "font,..." tag text
 * (toTagText), and numbered fields in a save (serialize and deserialize). Attribute text gives
 * alphas as 0–255 and scales as percents, while the fields hold fractions; toTagText multiplies
 * them back. forEachField fixes one field order that writing and reading both follow.
 */
#include "text/CFontProperty.h"

#include <cstdio>
#include <cstdlib>

#include "save/CSerializer.h"

namespace selvane {

namespace {

// Every attribute converts as the C library does: leading garbage gives 0.
float number(const std::string& text) { return static_cast<float>(std::atof(text.c_str())); }
// Only a nonzero integer is on, so "true" reads as off.
bool flag(const std::string& text) { return std::atoi(text.c_str()) != 0; }
// Only the low byte stays: "300" gives 44.
std::uint8_t byteSize(const std::string& text) { return static_cast<std::uint8_t>(std::atoi(text.c_str()) & 0xFF); }
// Read as hexadecimal with or without "0x": "ff0000" gives 0xFF0000.
std::uint32_t colour(const std::string& text) {
    return static_cast<std::uint32_t>(std::strtoul(text.c_str(), nullptr, 16));
}

struct Word {
    std::string_view name;
    std::int32_t value;
};
// Mode value 3 has no name.
constexpr Word kLayerModes[] = {{"normal", 0}, {"add", 1}, {"multiply", 2}, {"screen", 4}};
constexpr Word kAligns[] = {{"left", TextAlignLeft}, {"center", TextAlignCenter}, {"right", TextAlignRight},
                            {"equalize", TextAlignEqualize}};
// "outline_shadow" stands for shadow and outline together.
constexpr Word kStyles[] = {{"single", 0x01},    {"shadow", 0x02},         {"outline", 0x04},
                            {"bold", 0x08},      {"italic", 0x10},         {"underline", 0x20},
                            {"strikeout", 0x40}, {"outline_shadow", 0x06}};

// An unknown word leaves the value as it was.
template <std::size_t N> void word(const Word (&words)[N], const std::string& text, std::int32_t& value) {
    for (const Word& w : words)
        if (w.name == text) value = w.value;
}
template <std::size_t N> std::string_view nameOf(const Word (&words)[N], std::int32_t value) {
    for (const Word& w : words)
        if (w.value == value) return w.name;
    // A value with no name gives the first name: layer mode 3 writes "normal".
    return words[0].name;
}

void appendFloat(std::string& out, std::string_view name, float value) {
    char buffer[48];
    // Nine significant digits bring a float back unchanged when the text is read again.
    std::snprintf(buffer, sizeof buffer, "%.*g", 9, static_cast<double>(value));
    out.append(",").append(name).append(",").append(buffer);
}
void appendInt(std::string& out, std::string_view name, long value) {
    out.append(",").append(name).append(",").append(std::to_string(value));
}
void appendColour(std::string& out, std::string_view name, std::uint32_t value) {
    char buffer[16];
    // Upper-case hex with "0x", which colour() reads back.
    std::snprintf(buffer, sizeof buffer, "0x%X", value);
    out.append(",").append(name).append(",").append(buffer);
}

// Field numbers of the stored form.
enum Field : std::uint32_t {
    // Number 32 is not used.
    FieldFace = 1, FieldRubyFace = 2, FieldLeft = 3, FieldTop = 4, FieldWidth = 5, FieldHeight = 6,
    FieldEntireAnchorX = 7, FieldEntireAnchorY = 8, FieldAnchorCenter = 9, FieldEntireAlpha = 10,
    FieldEntireXScale = 11, FieldEntireYScale = 12, FieldEntireRotate = 13, FieldLayerMode = 14,
    FieldVisible = 15, FieldAlpha = 16, FieldXScale = 17, FieldYScale = 18, FieldRotate = 19, FieldSize = 20,
    FieldRubySize = 21, FieldSpaceTop = 22, FieldSpaceMiddle = 23, FieldSpaceBottom = 24, FieldColor = 25,
    FieldShadowColor = 26, FieldOutlineColor = 27, FieldAlign = 28, FieldStyle = 29, FieldVertical = 30,
    FieldHung = 31, FieldKerning = 33, FieldRubyKerning = 34, FieldVersion = 35, FieldOverflow = 36,
};
// Written with every save; deserialize reads it but reads every field the same way whatever it
// says.
constexpr std::int32_t kVersion = 1;

}  // namespace

std::uint32_t parseTextStyle(std::string_view text) {
    std::uint32_t bits = 0;
    std::size_t start = 0;
    // The loop runs once past the last comma to take the final piece; empty text is one empty
    // piece and gives 0.
    while (start <= text.size()) {
        std::size_t comma = text.find(',', start);
        if (comma == std::string_view::npos) comma = text.size();
        const std::string_view piece = text.substr(start, comma - start);
        for (const Word& w : kStyles)
            if (w.name == piece) bits |= static_cast<std::uint32_t>(w.value);
        start = comma + 1;
    }
    return bits;
}

void CFontProperty::apply(const FontAttributes& a) {
    // Only attributes that are present change their field.
    const auto set = [&a](std::string_view name, auto convert, auto& field) {
        if (auto it = a.find(name); it != a.end()) field = convert(it->second);
    };
    // "150" gives 1.5.
    const auto percent = [](const std::string& t) { return number(t) / 100.0f; };
    // "255" gives 1.0 and "128" about 0.502.
    const auto fraction = [](const std::string& t) { return number(t) / 255.0f; };
    const auto text = [](const std::string& t) { return t; };
    set("left", number, left);
    set("top", number, top);
    set("width", number, width);
    set("height", number, height);
    set("entireanchorx", number, entireAnchorX);
    set("entireanchory", number, entireAnchorY);
    set("anchorcenter", flag, anchorCenter);
    set("entirealpha", fraction, entireAlpha);
    set("entirexscale", percent, entireXScale);
    set("entireyscale", percent, entireYScale);
    set("entirerotate", number, entireRotate);
    // An unknown layer mode keeps the current one; align below works the same way.
    if (auto it = a.find("layermode"); it != a.end()) word(kLayerModes, it->second, layerMode);
    set("visible", flag, visible);
    set("alpha", fraction, alpha);
    set("xscale", percent, xscale);
    set("yscale", percent, yscale);
    set("rotate", number, rotate);
    set("face", text, face);
    set("rubyface", text, rubyFace);
    set("size", byteSize, size);
    set("rubysize", byteSize, rubySize);
    set("spacetop", number, spaceTop);
    set("spacemiddle", number, spaceMiddle);
    set("spacebottom", number, spaceBottom);
    set("kerning", number, kerning);
    set("rubykerning", number, rubyKerning);
    set("color", colour, color);
    set("shadowcolor", colour, shadowColor);
    set("outlinecolor", colour, outlineColor);
    if (auto it = a.find("align"); it != a.end()) word(kAligns, it->second, align);
    // The style is replaced as a whole; if none of its names is known it becomes 0.
    if (auto it = a.find("style"); it != a.end()) style = parseTextStyle(it->second);
    set("vertical", flag, vertical);
    set("hung", flag, hung);
    set("overflow", [](const std::string& t) { return static_cast<std::int32_t>(std::atoi(t.c_str())); }, overflow);
}

std::string CFontProperty::toTagText() const {
    std::string out = "font";
    out.reserve(600);
    appendFloat(out, "left", left);
    appendFloat(out, "top", top);
    appendFloat(out, "width", width);
    appendFloat(out, "height", height);
    // Alphas go back to the 0–255 and scales to the percent units that apply reads.
    appendFloat(out, "entirealpha", entireAlpha * 255.0f);
    appendFloat(out, "entireanchorx", entireAnchorX);
    appendFloat(out, "entireanchory", entireAnchorY);
    appendFloat(out, "entirerotate", entireRotate);
    appendFloat(out, "alpha", alpha * 255.0f);
    appendFloat(out, "rotate", rotate);
    appendInt(out, "size", size);
    appendInt(out, "rubysize", rubySize);
    appendFloat(out, "spacetop", spaceTop);
    appendFloat(out, "spacemiddle", spaceMiddle);
    appendFloat(out, "spacebottom", spaceBottom);
    appendFloat(out, "kerning", kerning);
    appendFloat(out, "rubykerning", rubyKerning);
    appendInt(out, "overflow", overflow);
    appendFloat(out, "entirexscale", entireXScale * 100.0f);
    appendFloat(out, "entireyscale", entireYScale * 100.0f);
    appendFloat(out, "xscale", xscale * 100.0f);
    appendFloat(out, "yscale", yscale * 100.0f);
    appendColour(out, "color", color);
    appendColour(out, "shadowcolor", shadowColor);
    appendColour(out, "outlinecolor", outlineColor);
    out.append(",face,").append(face);
    out.append(",rubyface,").append(rubyFace);
    appendInt(out, "anchorcenter", anchorCenter);
    appendInt(out, "visible", visible);
    appendInt(out, "vertical", vertical);
    appendInt(out, "hung", hung);
    out.append(",layermode,").append(nameOf(kLayerModes, layerMode));
    out.append(",align,").append(nameOf(kAligns, align));
    out.append(",style,");
    bool first = true;
    // The names are joined by "\," so that the separator stays inside the
    // attribute's value when the text is parsed as a tag again.
    for (const Word& w : kStyles) {
        // The combined name is skipped, so shadow plus outline comes out as "shadow\,outline".
        if (w.value == 0x06 || (style & static_cast<std::uint32_t>(w.value)) == 0) continue;
        if (!first) out.append("\\,");
        out.append(w.name);
        first = false;
    }
    return out;
}

// The fields with their numbers, in the written order (part of the stored
// form: entirealpha comes right after the rectangle).
template <class Property, class Visit> static void forEachField(Property& p, Visit visit) {
    // Field numbers are not in numeric order here: entirealpha, field 10, comes fifth.
    visit(FieldLeft, p.left);
    visit(FieldTop, p.top);
    visit(FieldWidth, p.width);
    visit(FieldHeight, p.height);
    visit(FieldEntireAlpha, p.entireAlpha);
    visit(FieldEntireAnchorX, p.entireAnchorX);
    visit(FieldEntireAnchorY, p.entireAnchorY);
    visit(FieldAnchorCenter, p.anchorCenter);
    visit(FieldEntireXScale, p.entireXScale);
    visit(FieldEntireYScale, p.entireYScale);
    visit(FieldEntireRotate, p.entireRotate);
    visit(FieldLayerMode, p.layerMode);
    visit(FieldVisible, p.visible);
    visit(FieldAlpha, p.alpha);
    visit(FieldXScale, p.xscale);
    visit(FieldYScale, p.yscale);
    visit(FieldRotate, p.rotate);
    visit(FieldFace, p.face);
    visit(FieldRubyFace, p.rubyFace);
    visit(FieldSize, p.size);
    visit(FieldRubySize, p.rubySize);
    visit(FieldSpaceTop, p.spaceTop);
    visit(FieldSpaceMiddle, p.spaceMiddle);
    visit(FieldSpaceBottom, p.spaceBottom);
    visit(FieldKerning, p.kerning);
    visit(FieldRubyKerning, p.rubyKerning);
    visit(FieldColor, p.color);
    visit(FieldShadowColor, p.shadowColor);
    visit(FieldOutlineColor, p.outlineColor);
    visit(FieldAlign, p.align);
    visit(FieldStyle, p.style);
    visit(FieldVertical, p.vertical);
    visit(FieldHung, p.hung);
    visit(FieldOverflow, p.overflow);
}

void CFontProperty::serialize(CSerializer& s) const {
    // The version goes first, then every field in forEachField's order.
    s.put(FieldVersion, kVersion);
    // The generic lambda picks the put overload that fits each field's type.
    forEachField(*this, [&s](std::uint32_t field, const auto& value) { s.put(field, value); });
}

void CFontProperty::deserialize(CSerializer& s) {
    // Every field is looked up by number; one a stream lacks keeps its value.
    std::int32_t version = 0;
    // The version is read but changes nothing that follows.
    s.get(FieldVersion, version);
    forEachField(*this, [&s](std::uint32_t field, auto& value) { s.get(field, value); });
}

}  // namespace selvane
