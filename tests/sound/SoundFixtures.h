#pragma once

// Small writers for sound fixtures: RIFF/WAVE files with every field under
// the test's control, and Ogg Vorbis streams encoded with libvorbisenc.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace selvane::test {

struct WavLayout {
    int rate = 22050;
    int bits = 16;
    int channels = 1;
    std::string pcm;
    std::uint16_t formatTag = 1;
    std::optional<std::uint32_t> byteRate;    // else consistent
    std::optional<std::uint16_t> blockAlign;  // else consistent
    int fmtExtra = 0;                         // bytes after the 16 of "fmt "
    std::string beforeFmt;                    // whole chunks
    std::string betweenFmtAndData;            // whole chunks
    std::optional<std::uint32_t> dataSize;    // else the PCM's size
    bool dataFirst = false;                   // "data" before "fmt "
    bool noData = false;
};

std::string wavBytes(const WavLayout& layout);
// One chunk: id, size, payload (no pad byte added).
std::string chunk(const std::string& id, const std::string& payload);
// 16-bit little-endian samples.
std::string pcm16(const std::vector<int>& samples);
// A 16-bit mono ramp 1, 2, 3 … frames (easy to follow through loops).
std::string ramp16(int frames, int start = 1);

// Interleaved float samples encoded as Ogg Vorbis (quality 0.4).
std::string vorbisBytes(int rate, int channels, const std::vector<float>& interleaved);
// A sine of `frames` frames on every channel.
std::string vorbisTone(int rate, int channels, int frames, float frequency = 440.0f);

}  // namespace selvane::test
