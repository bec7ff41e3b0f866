#include "save/TextTweenInfo.h"

#include "save/CSerializer.h"

namespace selvane {

namespace {

// Older records kept the value as an int32: alpha in 0..255, scales in 16.16
// fixed point (rounded to hundredths), everything else as it is.
float convertLegacyDiff(std::int32_t param, std::int32_t raw) {
    if (param == 2) return float(raw) / 255.0f;
    if (param == 3 || param == 4) {
        const std::int64_t hundredths = std::int64_t(raw >> 16) * 100 + ((std::int64_t(raw & 0xFFFF) * 25) >> 14);
        return float(hundredths) / 100.0f;
    }
    return float(raw);
}

// The fields in writing order, for both directions.
void transfer(CSerializer& io, TextTweenInfo& info, bool legacyDiff) {
    const auto field = [&io](std::uint32_t tag, auto& value) {
        if (io.isWriting()) io.put(tag, value);
        else io.get(tag, value);
    };
    field(5, info.param);
    field(8, info.entire);
    field(4, info.ease);
    if (std::int32_t raw = 0; legacyDiff) {
        if (!io.get(3, raw)) info.diff = convertLegacyDiff(info.param, raw);
    } else {
        field(3, info.diff);
    }
    field(7, info.time);
    field(6, info.delay);
    field(9, info.randomDelay);
    field(2, info.reserved);
    field(1, info.out);
}

}  // namespace

bool TextTweenInfoSerializer::write(CSerializer& serializer, const std::any& value) {
    const auto* info = std::any_cast<TextTweenInfo>(&value);
    if (!info) return false;
    serializer.put(10, std::int32_t(1));
    transfer(serializer, const_cast<TextTweenInfo&>(*info), false);
    serializer.put(0, std::uint8_t(0));
    return true;
}

bool TextTweenInfoSerializer::read(CSerializer& serializer, std::any& value) {
    auto* info = std::any_cast<TextTweenInfo>(&value);
    if (!info) return false;
    std::int32_t version = 0;
    serializer.get(10, version);
    transfer(serializer, *info, version == 0);
    // The record ends with an untagged byte after its last field (tag 1):
    // read it, so that whatever follows the record in its container is read
    // from its own first byte.
    std::uint8_t end = 0;
    serializer.get(0, end);
    return true;
}

}  // namespace selvane
