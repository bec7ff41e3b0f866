#pragma once

// A sound source in memory that behaves like the file sources: a first part
// and an optional loop part, 16-bit mono samples whose values tell where
// they came from.
#include <algorithm>
#include <cstring>
#include <vector>

#include "sound/ISound.h"

namespace selvane::test {

class FakeSound final : public ISound {
public:
    FakeSound(std::vector<std::int16_t> first, std::vector<std::int16_t> loop = {}, std::uint32_t rate = 1000)
        : m_parts{std::move(first), std::move(loop)}, m_rate(rate) {}

    // Samples a value from `start` counting up.
    static std::vector<std::int16_t> ramp(int count, int start) {
        std::vector<std::int16_t> samples(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) samples[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(start + i);
        return samples;
    }

    bool open(std::shared_ptr<CFile>) override { return false; }
    void preload() override {}
    int read(void* buffer, int n) override {
        auto* out = static_cast<std::uint8_t*>(buffer);
        int done = 0;
        while (done < n) {
            const auto& part = m_parts[m_part];
            const std::size_t left = part.size() * 2 - m_position;
            const std::size_t count = std::min(left, static_cast<std::size_t>(n - done));
            if (count > 0) std::memcpy(out + done, reinterpret_cast<const std::uint8_t*>(part.data()) + m_position, count);
            m_position += count;
            done += static_cast<int>(count);
            if (m_position < part.size() * 2 || m_part == 1 || m_parts[1].empty()) break;
            m_part = 1;
            m_position = 0;
        }
        return done;
    }
    void rewind() override { m_position = 0; }
    std::uint32_t getSampleRate() const override { return m_rate; }
    std::uint16_t getBitsPerSample() const override { return 16; }
    std::uint16_t getChannels() const override { return 1; }
    std::uint32_t getDataSize() const override { return m_claimedSize ? m_claimedSize : static_cast<std::uint32_t>(m_parts[0].size() * 2); }
    std::uint32_t getLoopDataSize() const override { return static_cast<std::uint32_t>(m_parts[1].size() * 2); }

    // A size the header claims beyond what the part delivers.
    std::uint32_t m_claimedSize = 0;

private:
    std::vector<std::int16_t> m_parts[2];
    std::size_t m_part = 0;
    std::size_t m_position = 0;
    std::uint32_t m_rate;
};

}  // namespace selvane::test
