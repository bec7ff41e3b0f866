#pragma once

#include <cstdint>

namespace selvane {

class ISurface;

// The coverage of one rule value at a transition step with a soft edge of
// half width `vague`: 255 where rule ≤ step − vague, 0 where rule ≥ step +
// vague, a linear ramp of 256 ÷ (2 × vague) per grey level in between. With
// vague 0 the edge is hard: rule ≤ step shows, the rest hides.
inline std::uint8_t ruleCoverage(int rule, int vague, int step) {
    const int lower = step - vague, upper = step + vague;
    if (rule <= lower) return 255;
    if (rule >= upper) return 0;
    const float factor = 256.0f / static_cast<float>(2 * vague);
    return static_cast<std::uint8_t>(static_cast<float>(upper - rule) * factor);
}

// Fills `plane` (format 0, or the alpha byte of a 32-bit surface) from the
// rule image `rule` of the same size. True when the sizes differ or a buffer
// is missing.
bool computeRuleMask(ISurface& rule, int vague, int step, ISurface& plane);

// Fills `target` (format 0, any size) with `rule` (format 0) repeated from
// the top left corner; the last copy in each direction is cut at the edge.
void tileRule(ISurface& rule, ISurface& target);

}  // namespace selvane
