#pragma once

#include <array>
#include <cstdint>

#include "input/CInput.h"

namespace selvane {

// The engine's input: CInput plus a one-frame override table that scripts
// fill to force query answers. A non-zero word decides the query alone; its
// bits give the answers.
class CSelvaneInput : public CInput {
public:
    static constexpr std::uint32_t kOverridePush = 0x01;
    static constexpr std::uint32_t kOverrideDown = 0x02;
    static constexpr std::uint32_t kOverrideDownEdge = 0x04;
    static constexpr std::uint32_t kOverrideUpEdge = 0x08;
    static constexpr std::uint32_t kOverrideDecide = 0x10;

    using CInput::CInput;

    // The table is cleared at the end of every update, so an override set
    // during a frame answers until the next frame's update.
    void update(std::uint32_t now) override;
    bool isPush(int code) override;
    bool isDown(int code) override;
    bool isDownEdge(int code) override;
    bool isUpEdge(int code) override;
    bool isDecide(int code) override;

    // Codes outside 0-319 are ignored.
    void setOverride(int code, std::uint32_t word);
    std::uint32_t getOverride(int code) const;

private:
    std::array<std::uint32_t, inputcode::kCount> m_overrides{};
};

}  // namespace selvane
