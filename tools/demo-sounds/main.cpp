// Writes the demo game's sounds: a theme with an intro part and a loop part,
// a second theme to cross-fade to, a chime and a click, all synthesised from
// formulas so the demo ships no third-party recordings.
//   selvane-demo-sounds <folder>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "demo-sounds/VorbisWriter.h"

namespace {

constexpr int kRate = 44100;
constexpr double kTau = 6.283185307179586;

double noteHz(int semitonesFromA4) { return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0); }

// Interleaved stereo; notes added past the end wrap round to the start, so a
// loop part carries its own tails across its seam and loops without a click.
struct Track {
    std::vector<float> samples;
    bool wrap = false;
    explicit Track(double seconds, bool wraps) : samples(2 * static_cast<std::size_t>(seconds * kRate)), wrap(wraps) {}

    std::size_t frames() const { return samples.size() / 2; }

    // A plucked note: a few harmonics under an exponential decay.
    void pluck(double start, int note, double length, double level, double pan) {
        const double hz = noteHz(note);
        const auto first = static_cast<std::size_t>(start * kRate);
        const auto count = static_cast<std::size_t>(length * kRate);
        for (std::size_t i = 0; i < count; ++i) {
            const double t = static_cast<double>(i) / kRate;
            const double attack = std::min(1.0, t * 200.0);
            const double envelope = attack * std::exp(-t * 4.0 / length);
            const double v = level * envelope *
                             (std::sin(kTau * hz * t) + 0.3 * std::sin(2 * kTau * hz * t) + 0.1 * std::sin(3 * kTau * hz * t));
            add(first + i, v * (1 - pan) / 2 * 2, v * (1 + pan) / 2 * 2);
        }
    }
    // A soft sustained tone with slow attack and release.
    void pad(double start, int note, double length, double level) {
        const double hz = noteHz(note);
        const auto first = static_cast<std::size_t>(start * kRate);
        const auto count = static_cast<std::size_t>(length * kRate);
        for (std::size_t i = 0; i < count; ++i) {
            const double t = static_cast<double>(i) / kRate;
            const double envelope = std::min({1.0, t / 0.4, (length - t) / 0.4});
            const double v = level * envelope * (std::sin(kTau * hz * t) + 0.2 * std::sin(kTau * hz * 1.003 * t));
            add(first + i, v, v);
        }
    }
    void add(std::size_t frame, double left, double right) {
        if (frame >= frames()) {
            if (!wrap) return;
            frame %= frames();
        }
        samples[2 * frame] += static_cast<float>(left);
        samples[2 * frame + 1] += static_cast<float>(right);
    }
};

// Am, F, C, G: chord tones in semitones from A4.
const int kChords[4][3] = {{0, 3, 7}, {-4, 0, 3}, {-9, -5, -2}, {-2, 2, 5}};

void arpeggios(Track& track, double start, int chords, double step, int octave) {
    const int pattern[8] = {0, 1, 2, 1, 0, 2, 1, 2};
    for (int c = 0; c < chords; ++c) {
        const int* chord = kChords[c % 4];
        const double at = start + c * 8 * step;
        track.pad(at, chord[0] - 24, 8 * step, 0.10);
        for (int i = 0; i < 8; ++i)
            track.pluck(at + i * step, chord[pattern[i]] + octave, step * 3, 0.12, i % 2 ? 0.4 : -0.4);
    }
}

bool writeFile(const std::string& path, const std::string& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return true;
    const bool failed = std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size();
    return std::fclose(file) != 0 || failed;
}

bool writeOgg(const std::string& folder, const std::string& name, const Track& track) {
    const std::string bytes = selvane::encodeVorbis(kRate, 2, track.samples, 0.3f);
    return bytes.empty() || writeFile(folder + "/" + name, bytes);
}

// 16-bit mono PCM in a RIFF/WAVE file.
bool writeWave(const std::string& folder, const std::string& name, const std::vector<float>& mono, int rate) {
    std::string out = "RIFF____WAVEfmt ";
    const auto put = [&](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out += static_cast<char>(v >> (8 * i));
    };
    put(16, 4), put(1, 2), put(1, 2), put(static_cast<std::uint32_t>(rate), 4), put(static_cast<std::uint32_t>(rate * 2), 4), put(2, 2), put(16, 2);
    out += "data";
    put(static_cast<std::uint32_t>(mono.size() * 2), 4);
    for (float v : mono) put(static_cast<std::uint32_t>(static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767))), 2);
    const auto riffSize = static_cast<std::uint32_t>(out.size() - 8);
    for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<char>(riffSize >> (8 * i));
    return writeFile(folder + "/" + name, out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: selvane-demo-sounds <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    const double step = 0.25;

    // The theme: a rising intro that ends in silence, then a loop of the
    // four chords whose tails wrap across its seam.
    Track intro(4.0, false);
    for (int i = 0; i < 6; ++i) intro.pluck(i * 0.5, kChords[0][i % 3] - 12 + 12 * (i / 3), 1.2, 0.14, i % 2 ? 0.3 : -0.3);
    intro.pad(0.0, -24, 3.8, 0.10);
    Track loop(4 * 8 * step, true);
    arpeggios(loop, 0.0, 4, step, 0);

    // The second theme, an octave lower and slower, for the cross-fade.
    Track night(4 * 8 * 0.375, true);
    arpeggios(night, 0.0, 4, 0.375, -12);

    // A chime: three bell-like notes.
    Track chime(1.6, false);
    chime.pluck(0.0, 19, 1.2, 0.25, -0.5);
    chime.pluck(0.12, 24, 1.2, 0.22, 0.0);
    chime.pluck(0.24, 31, 1.3, 0.2, 0.5);

    // A click: a short noise burst under a fast decay.
    std::vector<float> click(static_cast<std::size_t>(0.04 * 22050));
    unsigned seed = 12345;
    for (std::size_t i = 0; i < click.size(); ++i) {
        seed = seed * 1103515245u + 12345u;
        const float noise = static_cast<float>((seed >> 16) & 0x7FFF) / 16384.0f - 1.0f;
        click[i] = 0.5f * noise * std::exp(-static_cast<float>(i) / 120.0f);
    }

    bool failed = writeOgg(folder, "theme_a.ogg", intro) || writeOgg(folder, "theme_b.ogg", loop) ||
                  writeOgg(folder, "night.ogg", night) || writeOgg(folder, "chime.ogg", chime) ||
                  writeWave(folder, "click.wav", click, 22050);
    if (failed) std::fprintf(stderr, "selvane-demo-sounds: cannot write the sounds into %s\n", folder.c_str());
    return failed ? 1 : 0;
}
