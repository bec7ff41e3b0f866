/*
 * Builds byte images of sound files for the tests. Small little-endian writers feed RIFF chunks,
 * and wavBytes assembles a RIFF/WAVE file from a WavLayout. The layout can override header fields,
 * pad the "fmt " chunk, insert extra chunks, and reorder or leave out the "data" chunk. Vorbis
 * data comes from the demo encoder at quality 0.4.
 */
#include "sound/SoundFixtures.h"

#include "demo-sounds/VorbisWriter.h"

#include <cmath>
#include <cstdlib>

namespace selvane::test {

namespace {

// Writes the low byte first, so 0x01020304 becomes 04 03 02 01.
void put32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i));
}
void put16(std::string& out, std::uint16_t v) {
    out += static_cast<char>(v);
    out += static_cast<char>(v >> 8);
}

}  // namespace

std::string chunk(const std::string& id, const std::string& payload) {
    std::string out = id;
    put32(out, static_cast<std::uint32_t>(payload.size()));
    return out + payload;
}

std::string pcm16(const std::vector<int>& samples) {
    std::string out;
    // Going through int16_t first wraps negatives into two's complement, so -1 is written as FF
    // FF.
    for (int s : samples) put16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(s)));
    return out;
}

std::string ramp16(int frames, int start) {
    std::vector<int> samples;
    for (int i = 0; i < frames; ++i) samples.push_back(start + i);
    return pcm16(samples);
}

std::string wavBytes(const WavLayout& layout) {
    const int sampleBytes = layout.bits / 8;
    std::string fmt;
    put16(fmt, layout.formatTag);
    put16(fmt, static_cast<std::uint16_t>(layout.channels));
    put32(fmt, static_cast<std::uint32_t>(layout.rate));
    // The default is rate × channels × bytes per sample, which is 44100 for 22050 Hz mono 16-bit.
    put32(fmt, layout.byteRate.value_or(static_cast<std::uint32_t>(layout.rate * layout.channels * sampleBytes)));
    put16(fmt, layout.blockAlign.value_or(static_cast<std::uint16_t>(layout.channels * sampleBytes)));
    put16(fmt, static_cast<std::uint16_t>(layout.bits));
    fmt += std::string(static_cast<std::size_t>(layout.fmtExtra), '\0');
    std::string data = "data";
    put32(data, layout.dataSize.value_or(static_cast<std::uint32_t>(layout.pcm.size())));
    data += layout.pcm;
    // Chunk order is beforeFmt, then "data" if dataFirst, then "fmt ", then betweenFmtAndData,
    // then "data" unless it came first or noData is set.
    std::string body = "WAVE" + layout.beforeFmt;
    if (layout.dataFirst) body += data;
    body += chunk("fmt ", fmt) + layout.betweenFmtAndData;
    if (!layout.dataFirst && !layout.noData) body += data;
    std::string out = "RIFF";
    // The RIFF size counts the body, including "WAVE", but not the 8-byte RIFF header itself.
    put32(out, static_cast<std::uint32_t>(body.size()));
    return out + body;
}

std::string vorbisBytes(int rate, int channels, const std::vector<float>& interleaved) {
    return encodeVorbis(rate, channels, interleaved, 0.4f);
}

std::string vorbisTone(int rate, int channels, int frames, float frequency) {
    std::vector<float> samples(static_cast<std::size_t>(frames * channels));
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            samples[static_cast<std::size_t>(i * channels + c)] = 0.5f * std::sin(6.2831853f * frequency * i / rate);
    return vorbisBytes(rate, channels, samples);
}

}  // namespace selvane::test
