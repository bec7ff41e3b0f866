#pragma once

#include <any>
#include <cstdint>

#include "save/ISerializerExtension.h"

namespace selvane {

// One text tween descriptor of a message layer (the "scetween" lists and the
// backlog's lists), as message layers and save files share it.
struct TextTweenInfo {
    std::int32_t param = 6;  // 0 left, 1 top, 2 alpha, 3 xscale, 4 yscale, 5 rotate, 6 none
    bool entire = false;     // acts on each block's whole-layer value
    std::int32_t ease = 0;
    float diff = 0;          // alpha already divided by 255, scales by 100
    std::int32_t time = 0;   // milliseconds per character
    std::int32_t delay = 0;  // milliseconds between characters
    bool randomDelay = false;
    std::int32_t reserved = 0;
    bool out = false;        // moves away from the resting value

    bool operator==(const TextTweenInfo&) const = default;
};

// Writes and reads std::any values holding a TextTweenInfo: tag 10 version 1,
// tag 5 param, 8 entire, 4 ease, 3 diff, 7 time, 6 delay, 9 random delay,
// 2 reserved, 1 out, then one untagged byte. Records without a version hold
// the diff as an int32 in the units of older engines.
class TextTweenInfoSerializer final : public ISerializerExtension {
public:
    bool write(CSerializer& serializer, const std::any& value) override;
    bool read(CSerializer& serializer, std::any& value) override;
};

}  // namespace selvane
