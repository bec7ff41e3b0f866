#include "display/GpuPrograms.h"

namespace selvane::gpu {

// Corners come from the vertex index (a fan of four), so a layer needs no
// vertex buffer: the world matrix, the source rectangle and the sizes are
// uniforms. Positions are target pixels, y down; row 0 of every texture and
// framebuffer is the image's top row, so nothing is flipped until the screen
// is shown in the window.
const char* const kLayerVertexShader = R"(#version 330 core
uniform vec3 worldX;       // a, b, c of the world matrix
uniform vec3 worldY;       // d, e, f
uniform vec4 source;       // left, top, width, height in texels
uniform vec2 textureSize;
uniform vec2 targetSize;
out vec2 uv;
out vec2 texel;
void main() {
    vec2 corner = vec2((gl_VertexID == 1 || gl_VertexID == 2) ? 1.0 : 0.0, gl_VertexID >= 2 ? 1.0 : 0.0);
    vec3 local = vec3(corner * source.zw, 1.0);
    vec2 position = vec2(dot(worldX, local), dot(worldY, local));
    texel = source.xy + local.xy;
    uv = texel / textureSize;
    gl_Position = vec4(position / targetSize * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The rule factor at vague 0 is the same integer compare as the software
// path's (rule byte <= step), not a division by zero. MASK_MODE (0 none, 1
// plain mask, 2 rule) and ALPHA_TARGET are defined per program: a CPU
// rasteriser runs both sides of a branch, so a mask lookup or a read of the
// back copy that a layer does not need must not be in its program at all.
//
// The pixel math follows the software compositor's integer steps (8-bit
// values, products shifted right by 8, resampling with its weights), not
// exact arithmetic: those steps truncate, and a group of overlapping
// translucent layers composed exactly would come out several levels brighter
// than the same group composed in software. On a target with alpha the whole
// formula runs here, on a copy of the pixels under the quad; the opaque
// screen keeps the hardware blend, fed with the software formulas' weights.
const char* const kLayerFragmentShader = R"(
in vec2 uv;
in vec2 texel;             // the same position in texels
out vec4 colour;
uniform sampler2D fore;
uniform sampler2D mask;
uniform sampler2D back;
uniform float vague;       // grey levels
uniform float step;
uniform bool negative;
uniform bool grayscale;
uniform bool multiply;
uniform vec3 colorMultiply;
uniform int blend;
uniform ivec2 backOrigin;  // target position of the back copy's first texel
uniform int alphaByte;     // the layer's alpha as the software compositor rounds it
uniform bool opaqueSource; // an image without alpha (format 1, unmasked) or a colour-key layer
uniform bool keyed;        // a colour-key layer: alpha 0 marks the key
uniform bool opaqueTexture; // a format-1 image: resampled, it stays opaque where it covers
uniform ivec4 region;      // the texels shown: left, top, right, bottom (inclusive)

vec3 effects(vec3 c) {
    if (negative) c = 1.0 - c;
    if (grayscale) c = vec3(dot(c, vec3(0.298912, 0.586611, 0.114478)));
    if (multiply) c *= colorMultiply;
    return c;
}

ivec4 bytes(vec4 c) { return ivec4(floor(clamp(c, 0.0, 1.0) * 255.0 + 0.5)); }

#if MASK_MODE == 2
// The coverage of a rule byte, as the software compositor's rule plane has it.
int ruleCoverage(int rule) {
    int v = int(vague), s = int(step);
    if (rule <= s - v) return 255;
    if (rule >= s + v) return 0;
    return int(float(s + v - rule) * (256.0 / float(2 * v)));
}
#endif

#if MASK_MODE != 0
int maskByte(ivec2 at) {
    int m = bytes(texelFetch(mask, at, 0)).a;
#if MASK_MODE == 2
    m = ruleCoverage(m);
#endif
    return m;
}
#endif

// The layer's pixel as bytes, its alpha already masked. A turned or scaled
// layer is sampled the way the software compositor resamples: the four
// texels around the position (held inside the region, so edge texels
// extend to its border), weighted with its integer weights, each product
// shifted right by 8. Those truncations leave a flat area up to three
// levels below its colour; a filtering texture unit would not.
ivec4 layerBytes() {
#if RESAMPLE
    vec2 p = clamp(texel - 0.5, vec2(region.xy), vec2(region.zw));
    ivec2 i0 = ivec2(floor(p));
    ivec2 i1 = min(i0 + 1, region.zw);
    ivec2 fraction = ivec2(floor((p - floor(p)) * 256.0));
    int fx = fraction.x, fy = fraction.y;
    ivec4 w = ivec4(((256 - fy) * (255 - fx)) >> 8, ((256 - fy) * fx) >> 8, ((fy + 1) * (255 - fx)) >> 8,
                    (fx * (fy + 1)) >> 8) + 1;
    ivec2 i10 = ivec2(i1.x, i0.y), i01 = ivec2(i0.x, i1.y);
    ivec4 c = min(((bytes(texelFetch(fore, i0, 0)) * w.x) >> 8) + ((bytes(texelFetch(fore, i10, 0)) * w.y) >> 8) +
                  ((bytes(texelFetch(fore, i01, 0)) * w.z) >> 8) + ((bytes(texelFetch(fore, i1, 0)) * w.w) >> 8), 255);
#if MASK_MODE != 0
    int m = min(((maskByte(i0) * w.x) >> 8) + ((maskByte(i10) * w.y) >> 8) + ((maskByte(i01) * w.z) >> 8) +
                ((maskByte(i1) * w.w) >> 8), 255);
#endif
#else
    ivec4 c = bytes(texture(fore, uv));
#if MASK_MODE != 0
    int m = maskByte(ivec2(texel));
#endif
#endif
    if (opaqueTexture) c.a = 255;
    if (negative || grayscale || multiply) c.rgb = bytes(vec4(effects(vec3(c.rgb) / 255.0), 1.0)).rgb;
    if (keyed && c.a == 0) discard;
#if MASK_MODE != 0
    c.a = (c.a * (m + 1)) >> 8;
#endif
    return c;
}

#if ALPHA_TARGET
ivec3 sat(ivec3 v) { return clamp(v, 0, 255); }

void main() {
    ivec4 src = layerBytes();
    ivec4 dst = bytes(texelFetch(back, ivec2(gl_FragCoord.xy) - backOrigin, 0));
    ivec3 s = src.rgb, d = dst.rgb;
    int sa = src.a, da = dst.a, A = alphaByte;
    int f = opaqueSource ? A : A == 255 ? sa : (A * sa) >> 8;
    // A fully transparent source pixel leaves the target as it was.
    if (f == 0) discard;
    ivec3 dd = d * da / 256;
    if (opaqueSource && A == 255) {
        ivec3 c;
        if (blend == 5) c = ((da * sat(s + d)) >> 8) + ((s * (255 - da)) >> 8);
        else if (blend == 6) c = sat(dd + ((s * (255 - dd)) >> 8));
        else if (blend == 7) c = dd * s / 256 + ((s * (255 - da)) >> 8);
        else c = s;
        colour = vec4(vec3(min(c, 255)), 255.0) / 255.0;
        return;
    }
    if (blend == 4 && !opaqueSource && A == 255) {
        float k = float(255 - sa) / 255.0;
        float m = float(da) * k + float(sa);
        // Two fully transparent pixels stay transparent.
        if (m < 0.5) {
            colour = vec4(vec3(d), 0.0) / 255.0;
            return;
        }
        vec3 value = (float(sa) / 255.0 * vec3(s) + float(da) / 255.0 * k * vec3(d)) / (m / 255.0);
        colour = vec4(vec3(min(ivec3(value), 255)), float(min(int(m), 255))) / 255.0;
        return;
    }
    int outA = ((da * (255 - f)) >> 8) + f;
    ivec3 sum;
    if (blend == 5) {
        sum = ((f * ((da * sat(s + d)) >> 8)) >> 8) + ((((f * s) >> 8) * (255 - da)) >> 8) + ((dd * (255 - f)) >> 8);
    } else if (blend == 6) {
        ivec3 t = (f * s) >> 8;
        sum = ((t * (255 - dd)) >> 8) + dd;
    } else if (blend == 7) {
        ivec3 t = (f * s) >> 8;
        sum = ((dd * t) >> 8) + ((dd * (255 - f)) >> 8) + ((t * (255 - da)) >> 8);
    } else {
        sum = ((dd * (255 - f)) >> 8) + ((f * s) >> 8);
    }
    colour = vec4(vec3(min(ivec3(vec3(sum) / (float(outA) / 255.0)), 255)), float(outA)) / 255.0;
}
#else
// The opaque target keeps the hardware blend, fed with the weight the
// software formulas scale by: they shift right by 8 (divide by 256) where
// exact arithmetic divides by 255, which a layer of alpha 255 over black
// shows as 254 instead of 255.
void main() {
    ivec4 c = layerBytes();
    int A = alphaByte;
    // A straight-alpha source pixel of alpha 0 leaves the target as it was.
    if (!opaqueSource && c.a == 0) discard;
    float a = opaqueSource ? (A == 255 ? 1.0 : float(A) / 256.0)
                           : (A == 255 ? float(c.a) / 256.0 : float(c.a * A) / 65536.0);
    vec3 rgb = vec3(c.rgb) / 255.0;
    if (blend == 2) colour = vec4(rgb * a, 0.0);
    else if (blend == 3) colour = vec4(rgb + (1.0 - rgb) * (1.0 - a), 1.0);
    else colour = vec4(rgb, a);
}
#endif
)";

}  // namespace selvane::gpu
