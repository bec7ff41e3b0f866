/*
 * Layers a per-frame override table on top of CInput: each query first reads the code's override
 * word, only a zero word falls back to CInput's own state, and update clears the table after
 * CInput has stepped.
 */
#include "input/CSelvaneInput.h"

namespace selvane {

void CSelvaneInput::update(std::uint32_t now) {
    CInput::update(now);
    m_overrides.fill(0);
}

void CSelvaneInput::setOverride(int code, std::uint32_t word) {
    if (code >= 0 && code < inputcode::kCount) m_overrides[code] = word;
}

std::uint32_t CSelvaneInput::getOverride(int code) const {
    return code >= 0 && code < inputcode::kCount ? m_overrides[code] : 0;
}

bool CSelvaneInput::isPush(int code) {
    // A word whose only set bits lie above 0x10, such as 0x20, is non-zero yet sets no answer bit,
    // so it forces all five queries to false.
    if (const auto word = getOverride(code)) return (word & kOverridePush) != 0;
    return CInput::isPush(code);
}

bool CSelvaneInput::isDown(int code) {
    if (const auto word = getOverride(code)) return (word & kOverrideDown) != 0;
    return CInput::isDown(code);
}

bool CSelvaneInput::isDownEdge(int code) {
    if (const auto word = getOverride(code)) return (word & kOverrideDownEdge) != 0;
    return CInput::isDownEdge(code);
}

bool CSelvaneInput::isUpEdge(int code) {
    if (const auto word = getOverride(code)) return (word & kOverrideUpEdge) != 0;
    return CInput::isUpEdge(code);
}

bool CSelvaneInput::isDecide(int code) {
    if (const auto word = getOverride(code)) return (word & kOverrideDecide) != 0;
    return CInput::isDecide(code);
}

}  // namespace selvane
