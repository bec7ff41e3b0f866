#pragma once

namespace selvane::gpu {

// The programs image layers are drawn with. The fragment shader is compiled
// once per mask kind, target kind and sampling, on first use, with "#version
// 330 core" and the MASK_MODE, ALPHA_TARGET and RESAMPLE (a turned or scaled
// layer, sampled as the software compositor does) definitions in front; negative,
// greyscale, colour multiply and the blend formula stay uniforms: compiling
// and linking a program costs milliseconds on a CPU rasteriser, so a program
// per variant would add seconds to every start.
extern const char* const kLayerVertexShader;
extern const char* const kLayerFragmentShader;

// Output formulas (the `blend` uniform). 0, 2 and 3 feed the hardware blend
// of an opaque target; 4 to 7 compose on a target with alpha from a copy of
// what lies under the quad.
enum Blend : int {
    BlendPlain = 0,
    BlendScreenOpaque = 2,
    BlendMultiplyOpaque = 3,
    BlendNormalAlpha = 4,
    BlendAddAlpha = 5,
    BlendScreenAlpha = 6,
    BlendMultiplyAlpha = 7,
};

}  // namespace selvane::gpu
