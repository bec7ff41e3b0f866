#include "render/CPsdLayers.h"

#include "render/CPsdLoader.h"
#include "render/ISurface.h"
#include "render/ImageLimits.h"
#include "render/PsdReader.h"

#include <algorithm>
#include <cstring>

namespace selvane {

namespace {

struct ChannelInfo {
    std::int32_t id;
    std::uint32_t length;   // compression word and data
};

struct PendingLayer {
    CPsdLayerRecord record;
    std::vector<ChannelInfo> channels;
};

// Channel ids 0, 1, 2 are red, green, blue, -1 is transparency; anything else
// (masks) is skipped.
int byteOfChannel(std::int32_t id)
{
    switch (id) {
    case 0: return 2;
    case 1: return 1;
    case 2: return 0;
    case -1: return 3;
    default: return -1;
    }
}

int modeOfBlendKey(std::span<const std::uint8_t> key)
{
    if (std::memcmp(key.data(), "scrn", 4) == 0)
        return 4;
    if (std::memcmp(key.data(), "mul ", 4) == 0)
        return 2;
    return 0;
}

bool readRecord(PsdReader& reader, PendingLayer& layer)
{
    std::int32_t top, left, bottom, right;
    std::uint32_t channelCount;
    if (reader.i32(top) || reader.i32(left) || reader.i32(bottom) || reader.i32(right) || reader.u16(channelCount))
        return true;
    const std::int64_t width = std::int64_t(right) - left;
    const std::int64_t height = std::int64_t(bottom) - top;
    // Layers may lie partly outside the canvas, but not be larger than any
    // image we accept.
    if (!imageSizeAllowed(std::max<std::int64_t>(width, 0), std::max<std::int64_t>(height, 0)))
        return true;
    for (std::uint32_t i = 0; i < channelCount; ++i) {
        ChannelInfo channel;
        if (reader.i16(channel.id) || reader.u32(channel.length))
            return true;
        if (channel.id == -2)
            return true;
        layer.channels.push_back(channel);
    }
    std::span<const std::uint8_t> blendKey;
    std::uint32_t opacity, extraLength;
    if (reader.skip(4) || reader.bytes(4, blendKey) || reader.u8(opacity) || reader.skip(3) || reader.u32(extraLength))
        return true;
    // The extra data holds the mask data, the blending ranges, the name and
    // tagged blocks; reading inside its length means a layer mask or an
    // unknown block can never shift the following records.
    std::span<const std::uint8_t> extra;
    if (reader.bytes(extraLength, extra))
        return true;
    PsdReader inside(extra);
    std::uint32_t nameLength;
    std::span<const std::uint8_t> name;
    if (inside.skipSection() || inside.skipSection() || inside.u8(nameLength) || inside.bytes(nameLength, name))
        return true;

    CPsdLayerRecord& record = layer.record;
    record.name.assign(name.begin(), name.end());
    record.left = left;
    record.top = top;
    record.width = int(std::max<std::int64_t>(width, 0));
    record.height = int(std::max<std::int64_t>(height, 0));
    record.mode = modeOfBlendKey(blendKey);
    record.alpha = float(opacity) / 255.0f;
    return false;
}

// One channel's data checked before its layer's surface exists: the plane
// reader sits after the compression word and row table.
struct ChannelPlan {
    int byteIndex;
    std::vector<std::uint32_t> rowLengths;   // empty: raw
    PsdReader data;
};

bool planChannels(PsdReader& reader, const PendingLayer& layer, std::vector<ChannelPlan>& plans)
{
    const std::uint32_t width = std::uint32_t(layer.record.width);
    const std::uint32_t height = std::uint32_t(layer.record.height);
    for (const ChannelInfo& channel : layer.channels) {
        std::span<const std::uint8_t> data;
        if (reader.bytes(channel.length, data))
            return true;
        const int byteIndex = byteOfChannel(channel.id);
        if (byteIndex < 0 || width == 0 || height == 0)
            continue;
        ChannelPlan plan{byteIndex, {}, PsdReader(data)};
        std::uint32_t compression;
        if (plan.data.u16(compression) || compression > 1)
            return true;
        if (compression == 0 ? std::uint64_t(width) * height > plan.data.left()
                             : readPsdRowLengths(plan.data, height, width, plan.rowLengths))
            return true;
        plans.push_back(std::move(plan));
    }
    return false;
}

bool readChannels(PsdReader& reader, PendingLayer& layer, const std::function<std::shared_ptr<ISurface>()>& createSurface,
                  bool removeWhiteMatte)
{
    std::vector<ChannelPlan> plans;
    if (planChannels(reader, layer, plans))
        return true;
    CPsdLayerRecord& record = layer.record;
    record.surface = createSurface();
    if (!record.surface)
        return true;
    const int format = layer.channels.size() == 3 ? SurfaceFormatOpaque : SurfaceFormatAlpha;
    if (record.width > 0 && record.height > 0 && record.surface->create(record.width, record.height, format, 0))
        return true;
    record.surface->lock();
    bool hasAlpha = false;
    for (ChannelPlan& plan : plans) {
        hasAlpha = hasAlpha || plan.byteIndex == 3;
        if (readPsdPlane(plan.data, plan.rowLengths, *record.surface, plan.byteIndex))
            return true;
    }
    if (layer.channels.size() == 4 || !hasAlpha)
        finishPsdPixels(*record.surface, hasAlpha, removeWhiteMatte && layer.channels.size() == 4);
    record.surface->padEdges();
    return false;
}

}  // namespace

bool readPsdLayers(std::span<const std::uint8_t> bytes,
                   const std::function<std::shared_ptr<ISurface>()>& createSurface, bool removeWhiteMatte,
                   std::vector<CPsdLayerRecord>& layers, int& canvasWidth, int& canvasHeight)
{
    layers.clear();
    PsdReader reader(bytes);
    std::uint32_t channels, width, height, sectionLength, layerInfoLength;
    std::int32_t count;
    if (readPsdHeader(reader, channels, width, height) || reader.skipSection() || reader.skipSection())
        return true;
    if (reader.u32(sectionLength) || reader.u32(layerInfoLength) || reader.i16(count))
        return true;
    // Each record takes at least 34 bytes, so the count is bounded by the
    // data before anything is reserved.
    const std::uint32_t layerCount = std::uint32_t(std::abs(count));
    if (std::uint64_t(layerCount) * 34 > reader.left())
        return true;

    std::vector<PendingLayer> pending(layerCount);
    std::uint64_t channelBytes = 0;
    for (auto& layer : pending) {
        if (readRecord(reader, layer))
            return true;
        for (const ChannelInfo& channel : layer.channels)
            channelBytes += channel.length;
    }
    // All channel data must be present before any layer surface is made, so
    // a short file cannot make us allocate for pixels it does not have.
    if (channelBytes > reader.left())
        return true;
    for (auto& layer : pending) {
        if (readChannels(reader, layer, createSurface, removeWhiteMatte))
            return true;
    }
    for (auto& layer : pending)
        layers.push_back(std::move(layer.record));
    canvasWidth = int(width);
    canvasHeight = int(height);
    return false;
}

}  // namespace selvane
