// Replays fuzz inputs without libFuzzer: every file in the folders named on
// the command line, every prefix of it (truncated input is the most common
// damage) and a fixed, seeded set of byte mutations. Deterministic, so a
// failure in CI reproduces locally with the same command.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

void run(const std::string& bytes) {
    // A copy of exactly the right size, so ASan sees any read past the end.
    std::vector<uint8_t> copy(bytes.begin(), bytes.end());
    LLVMFuzzerTestOneInput(copy.empty() ? nullptr : copy.data(), copy.size());
}

void replay(const std::string& seed, std::mt19937& random) {
    run(seed);
    const size_t prefixes = seed.size() < 4096 ? seed.size() : 4096;
    for (size_t length = 0; length < prefixes; ++length) run(seed.substr(0, length));
    if (seed.empty()) return;
    for (int round = 0; round < 300; ++round) {
        std::string mutated = seed;
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < edits; ++i) {
            const size_t at = random() % mutated.size();
            switch (random() % 4) {
            case 0: mutated[at] = static_cast<char>(random()); break;
            case 1: mutated[at] = static_cast<char>(0xFF); break;
            case 2: mutated[at] = 0; break;
            default: mutated.insert(at, 1, static_cast<char>(random())); break;
            }
        }
        run(mutated);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::mt19937 random(12345);
    size_t seeds = 0;
    run({});
    for (int i = 1; i < argc; ++i) {
        std::error_code error;
        if (!std::filesystem::is_directory(argv[i], error)) continue;
        for (const auto& entry : std::filesystem::directory_iterator(argv[i])) {
            if (!entry.is_regular_file()) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            replay(bytes, random);
            ++seeds;
        }
    }
    std::printf("replayed %zu seed(s)\n", seeds);
    return 0;
}
