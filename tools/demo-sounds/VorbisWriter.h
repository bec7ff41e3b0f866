#pragma once

#include <string>
#include <vector>

namespace selvane {

// Interleaved float samples (−1 … 1) as one Ogg Vorbis stream, encoded at a
// variable bit rate of that quality (0 … 1); empty when the encoder refuses
// the format.
std::string encodeVorbis(int rate, int channels, const std::vector<float>& interleaved, float quality);

}  // namespace selvane
