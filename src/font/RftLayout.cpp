/*
 * Maps the four .rft magics to their versions and gives each version's code ranges, which fix the
 * file's directory. rftEntryPosition and rftEntryCount walk the ranges in order, so a code's entry
 * index is the number of codes in earlier ranges plus its distance from the low end of its own
 * range.
 */
#include "font/RftLayout.h"

#include <array>

namespace selvane {

namespace {

constexpr std::array<RftRange, 5> kRft0{
    {{0x21, 0x7E}, {0xA1, 0xDF}, {0x8141, 0x9FFC}, {0xE040, 0xEAA4}, {0xF040, 0xF9FC}}};
constexpr std::array<RftRange, 5> kRft1{
    {{0x21, 0x7E}, {0xA1, 0xDF}, {0x8140, 0x9FFC}, {0xE040, 0xEAA4}, {0xF040, 0xF9FC}}};
constexpr std::array<RftRange, 6> kRft3ShiftJis{
    {{0x0, 0x0}, {0x21, 0x7E}, {0xA1, 0xDF}, {0x8140, 0x9FFC}, {0xE040, 0xEAA4}, {0xF040, 0xF9FC}}};
// Each rft3 table starts with the one-code range 0–0. This gives code 0 the first entry, at byte
// 4, which the writer fills with the text header.
constexpr std::array<RftRange, 4> kRft3Utf8{{{0x0, 0x0}, {0x21, 0x7E}, {0x80, 0xD7FF}, {0xE000, 0xFFFF}}};

// The index order must match the RftVersion enumerators, because both lookups convert between
// index and enum.
constexpr std::array<std::string_view, 4> kMagics{"rft0", "rft1", "rft2", "rft3"};

}  // namespace

std::optional<RftVersion> rftVersionOf(std::string_view magic) {
    for (std::size_t i = 0; i < kMagics.size(); ++i)
        if (magic == kMagics[i]) return static_cast<RftVersion>(i);
    return std::nullopt;
}

std::string_view rftMagic(RftVersion version) { return kMagics[static_cast<std::size_t>(version)]; }

std::span<const RftRange> rftRanges(RftVersion version, bool utf8) {
    switch (version) {
    case RftVersion::Rft0: return kRft0;
    case RftVersion::Rft1:
    case RftVersion::Rft2: return kRft1;
    case RftVersion::Rft3:
        return utf8 ? std::span<const RftRange>(kRft3Utf8) : std::span<const RftRange>(kRft3ShiftJis);
    }
    return {};
}

std::optional<std::uint32_t> rftEntryPosition(std::span<const RftRange> ranges, std::uint32_t code) {
    std::uint32_t before = 0;
    for (const RftRange& range : ranges) {
        // Example with kRft0: code 0xA1 opens the second range, after the 94 codes 0x21–0x7E, so
        // its entry is at 4 + 8 × 94 = 756.
        if (code >= range.low && code <= range.high) return 4 + 8 * (before + (code - range.low));
        before += range.count();
    }
    return std::nullopt;
}

std::uint32_t rftEntryCount(std::span<const RftRange> ranges) {
    std::uint32_t count = 0;
    for (const RftRange& range : ranges) count += range.count();
    return count;
}

}  // namespace selvane
