/*
 * Wraps one font file held in memory as a FreeType face with its own library, plus a HarfBuzz font
 * made on first use for vertical substitutions. create parses the bytes and prepares a size
 * request; applySize must succeed before render, which loads a glyph, applies italic shear, the
 * quarter turn and bold, and produces 8-bit coverage through coverage. The converted bitmap and
 * FreeType's glyph slot are reused, so each render overwrites the previous glyph's pixels.
 */
#include "font/COneFont.h"

#include FT_OUTLINE_H
#include FT_SYNTHESIS_H
#include FT_BITMAP_H

#include <hb.h>

namespace selvane {

std::shared_ptr<COneFont> COneFont::create(std::vector<std::uint8_t> bytes, Sizing sizing, int faceIndex) {
    // The constructor is private, so make_shared cannot reach it; a face that fails part way is
    // released by the destructor, which checks each handle.
    std::shared_ptr<COneFont> font(new COneFont());
    // The bytes are moved in before the face is made because FreeType reads them in place for the
    // face's whole life.
    font->m_bytes = std::move(bytes);
    if (FT_Init_FreeType(&font->m_library)) return nullptr;
    FT_Bitmap_Init(&font->m_converted);
    if (FT_New_Memory_Face(font->m_library, font->m_bytes.data(), static_cast<FT_Long>(font->m_bytes.size()),
                           faceIndex, &font->m_face))
        return nullptr;
    if (font->m_face->units_per_EM == 0) return nullptr;
    // Width 0 makes the width follow the height, and zero resolutions make the height a pixel
    // value in 26.6 units; applySize fills in the height.
    font->m_request.type = sizing == Sizing::Cell ? FT_SIZE_REQUEST_TYPE_CELL : FT_SIZE_REQUEST_TYPE_NOMINAL;
    font->m_request.width = 0;
    font->m_request.horiResolution = 0;
    font->m_request.vertResolution = 0;
    return font;
}

COneFont::~COneFont() {
    if (m_shaper) hb_font_destroy(m_shaper);
    if (m_library) FT_Bitmap_Done(m_library, &m_converted);
    if (m_face) FT_Done_Face(m_face);
    if (m_library) FT_Done_FreeType(m_library);
}

bool COneFont::applySize(int size) {
    if (size == m_appliedSize) return false;
    // 26.6 fixed point: size 16 becomes 1024.
    m_request.height = static_cast<FT_Long>(size) * 64;
    if (size <= 0 || FT_Request_Size(m_face, &m_request)) {
        // -1 makes the next call with a positive size request again instead of trusting a failed
        // request.
        m_appliedSize = -1;
        return true;
    }
    m_appliedSize = size;
    return false;
}

unsigned COneFont::glyphIndex(std::uint32_t character) const {
    if (!m_face->charmap) return character;
    return FT_Get_Char_Index(m_face, character);
}

unsigned COneFont::verticalGlyphIndex(std::uint32_t character) {
    if (!m_shaper) {
        // The blob points into m_bytes without copying; the destructor destroys m_shaper before
        // the bytes go.
        hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(m_bytes.data()),
                                         static_cast<unsigned>(m_bytes.size()), HB_MEMORY_MODE_READONLY, nullptr,
                                         nullptr);
        // The low 16 bits of FreeType's face_index are the face within a collection; the high bits
        // hold a named instance.
        hb_face_t* face = hb_face_create(blob, static_cast<unsigned>(m_face->face_index & 0xFFFF));
        m_shaper = hb_font_create(face);
        // The font holds its own reference to the face and the face to the blob, so the local
        // references are dropped here.
        hb_face_destroy(face);
        hb_blob_destroy(blob);
    }
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf32(buffer, &character, 1, 0, 1);
    hb_buffer_set_direction(buffer, HB_DIRECTION_TTB);
    hb_buffer_guess_segment_properties(buffer);
    static const hb_feature_t features[] = {
        {HB_TAG('v', 'e', 'r', 't'), 1, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
        {HB_TAG('v', 'r', 't', '2'), 1, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
    };
    hb_shape(m_shaper, buffer, features, 2);
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    // A single output glyph is the substitution; any other count falls back to the plain character
    // map.
    const unsigned index = count == 1 ? info[0].codepoint : glyphIndex(character);
    hb_buffer_destroy(buffer);
    return index;
}

// FreeType hands out 8-bit coverage for outlines; embedded bitmaps may come as
// 1-bit, 2-bit, 4-bit or colour images, which are brought to 0..255 here.
const std::uint8_t* COneFont::coverage(const FT_Bitmap& bitmap, int& pitch) {
    // Fast path: 8-bit grey with 256 levels stored top-down is used as it is, without copying.
    if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && bitmap.num_grays == 256 && bitmap.pitch >= 0) {
        pitch = bitmap.pitch;
        return bitmap.buffer;
    }
    // Alignment 1 keeps rows packed; the result lives in m_converted until the next conversion.
    if (FT_Bitmap_Convert(m_library, &bitmap, &m_converted, 1)) return nullptr;
    const unsigned levels = m_converted.num_grays > 1 ? m_converted.num_grays - 1 : 1;
    if (levels != 255) {
        for (unsigned y = 0; y < m_converted.rows; ++y) {
            std::uint8_t* row = m_converted.buffer + static_cast<std::size_t>(y) * m_converted.pitch;
            // Example: a 4-bit image has 16 greys, so level 15 becomes 255 and level 7 becomes
            // 119; a 1-bit image has 2, so 1 becomes 255.
            for (unsigned x = 0; x < m_converted.width; ++x) row[x] = static_cast<std::uint8_t>(row[x] * 255 / levels);
        }
    }
    pitch = m_converted.pitch;
    return m_converted.buffer;
}

bool COneFont::render(unsigned index, const Style& style, int ascent, int size, GlyphImage& glyph) {
    glyph = GlyphImage{};
    // No hinting, so outlines keep their unhinted shapes and metrics.
    if (FT_Load_Glyph(m_face, index, FT_LOAD_NO_HINTING)) return true;
    FT_GlyphSlot slot = m_face->glyph;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        if (style.italic) {
            // x gains 0.375 y (0x6000 / 0x10000), leaning the glyph right above the baseline;
            // embedded bitmaps are not slanted.
            FT_Matrix shear{0x10000, 0x6000, 0, 0x10000};
            FT_Outline_Transform(&slot->outline, &shear);
        }
        if (style.turned) {
            // Counter-clockwise about the pen, then back into the em cell:
            // the top of the cell (the ascent) becomes its left edge.
            FT_Matrix turn{0, -0x10000, 0x10000, 0};
            FT_Outline_Transform(&slot->outline, &turn);
            // Trace with ascent 12 and size 16: the cell top y = 12 turns to x = -12 and moves to
            // 0, the bottom y = -4 ends at x = 16, and the pen at the origin ends at (12, -4).
            FT_Outline_Translate(&slot->outline, static_cast<FT_Pos>(ascent) * 64,
                                 static_cast<FT_Pos>(ascent - size) * 64);
        }
    }
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        // An outline from game data may span any number of pixels; a glyph
        // far larger than its cell would only cost a huge bitmap.
        FT_BBox box;
        FT_Outline_Get_CBox(&slot->outline, &box);
        const FT_Pos limit = static_cast<FT_Pos>(kMaxGlyphSide) * 64;
        // The control box is in 26.6 units, so the pixel limit is scaled by 64.
        if (box.xMax - box.xMin > limit || box.yMax - box.yMin > limit) return true;
    }
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL)) return true;
    // Applied to the rendered bitmap, so embedded bitmaps are thickened as well as outlines.
    if (style.bold) FT_GlyphSlot_Embolden(slot);

    // The advance is in 26.6 units; the shift drops the fraction.
    glyph.advance = static_cast<std::int32_t>(slot->advance.x >> 6);
    // A turned glyph steps by a whole cell.
    if (style.turned) glyph.advance = size;
    glyph.cellHeight = size;
    glyph.offsetX = slot->bitmap_left;
    // Example: ascent 12 and bitmap_top 9 put the bitmap's first row 3 pixels below the cell top.
    glyph.offsetY = ascent - slot->bitmap_top;
    // A blank glyph such as a space keeps no bitmap but still has its advance and cell height.
    if (slot->bitmap.width > 0 && slot->bitmap.rows > 0 && slot->bitmap.buffer) {
        int pitch = 0;
        glyph.bitmap = coverage(slot->bitmap, pitch);
        if (!glyph.bitmap) return true;
        glyph.width = static_cast<std::int32_t>(slot->bitmap.width);
        glyph.height = static_cast<std::int32_t>(slot->bitmap.rows);
        glyph.bytesPerPixel = 1;
        glyph.pitch = pitch;
    }
    glyph.clampAndWiden();
    return false;
}

}  // namespace selvane
