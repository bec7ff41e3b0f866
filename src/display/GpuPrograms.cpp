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
void main() {
    vec2 corner = vec2((gl_VertexID == 1 || gl_VertexID == 2) ? 1.0 : 0.0, gl_VertexID >= 2 ? 1.0 : 0.0);
    vec3 local = vec3(corner * source.zw, 1.0);
    vec2 position = vec2(dot(worldX, local), dot(worldY, local));
    uv = (source.xy + local.xy) / textureSize;
    gl_Position = vec4(position / targetSize * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The rule factor at vague 0 is the same integer compare as the software
// path's (rule byte <= step), not a division by zero. MASK_MODE (0 none, 1
// plain mask, 2 rule) and ALPHA_TARGET are defined per program: a CPU
// rasteriser runs both sides of a branch, so a mask lookup or a read of the
// back copy that a layer does not need must not be in its program at all.
const char* const kLayerFragmentShader = R"(
in vec2 uv;
out vec4 colour;
uniform sampler2D fore;
uniform sampler2D mask;
uniform sampler2D back;
uniform float vague;       // grey levels
uniform float step;
uniform float alpha;
uniform bool negative;
uniform bool grayscale;
uniform bool multiply;
uniform vec3 colorMultiply;
uniform int blend;
uniform ivec2 backOrigin;  // target position of the back copy's first texel
void main() {
    vec4 f = texture(fore, uv);
#if MASK_MODE == 1
    f.a *= texture(mask, uv).a;
#elif MASK_MODE == 2
    float rule = floor(texture(mask, uv).a * 255.0 + 0.5);
    f.a *= vague > 0.0 ? clamp((step + vague - rule) / (2.0 * vague), 0.0, 1.0) : (rule <= step ? 1.0 : 0.0);
#endif
    f.a *= alpha;
    if (negative) f.rgb = 1.0 - f.rgb;
    if (grayscale) f.rgb = vec3(dot(f.rgb, vec3(0.298912, 0.586611, 0.114478)));
    if (multiply) f.rgb *= colorMultiply;
#if ALPHA_TARGET
    vec4 b = texelFetch(back, ivec2(gl_FragCoord.xy) - backOrigin, 0);
    vec3 both;
    if (blend == 4) both = f.rgb;
    else if (blend == 5) both = min(b.rgb + f.rgb, vec3(1.0));
    else if (blend == 6) both = 1.0 - (1.0 - b.rgb) * (1.0 - f.rgb);
    else both = b.rgb * f.rgb;
    float a = b.a * (1.0 - f.a) + f.a;
    vec3 sum = both * b.a * f.a + b.rgb * b.a * (1.0 - f.a) + f.rgb * f.a * (1.0 - b.a);
    // Two fully transparent pixels stay transparent black.
    colour = a > 0.0 ? vec4(sum / a, a) : vec4(0.0);
#else
    if (blend == 2) colour = vec4(f.rgb * f.a, 0.0);
    else if (blend == 3) colour = vec4(f.rgb + (1.0 - f.rgb) * (1.0 - f.a), 1.0);
    else colour = f;
#endif
}
)";

}  // namespace selvane::gpu
