#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace selvane::test {

// A movie file encoded with FFmpeg's own encoders: flat grey frames (frame i
// has luma lumas[i]) and, with an audio codec, a sine tone as long as the
// picture.
struct MovieRecipe {
    const char* container = "mpeg";       // a muxer name: mpeg, mp4, asf, avi
    const char* videoCodec = "mpeg1video";
    const char* audioCodec = "mp2";       // empty: no sound
    int width = 64, height = 48;
    int fps = 25;
    std::vector<std::uint8_t> lumas;
    // Instead of flat frames: a diagonal ramp that moves each frame, for
    // measuring a decoder on pictures with detail and motion.
    bool movingRamp = false;
    int sampleRate = 44100;
    int toneHz = 440;
    double toneAmplitude = 0.5;  // of full scale
};

// True on failure, with the reason.
bool writeMovie(const std::string& path, const MovieRecipe& recipe, std::string& error);

}  // namespace selvane::test
