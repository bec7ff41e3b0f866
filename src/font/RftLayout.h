#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace selvane {

// The directory of a rendered font file (.rft): after the 4-byte magic, one
// 8-byte entry (int32 offset, int32 size, little-endian) for every code of the
// version's ranges, in range order.
struct RftRange {
    std::uint32_t low;
    std::uint32_t high;
    std::uint32_t count() const { return high - low + 1; }
};

enum class RftVersion { Rft0, Rft1, Rft2, Rft3 };

// The version a magic names; none for any other bytes.
std::optional<RftVersion> rftVersionOf(std::string_view magic);
std::string_view rftMagic(RftVersion version);

// The ranges of a version; `utf8` picks the UTF-16 ranges of an rft3 file
// whose header says CHARSET=UTF-8.
std::span<const RftRange> rftRanges(RftVersion version, bool utf8);

// Byte position of a code's directory entry; none when no range holds it.
std::optional<std::uint32_t> rftEntryPosition(std::span<const RftRange> ranges, std::uint32_t code);

// Number of directory entries.
std::uint32_t rftEntryCount(std::span<const RftRange> ranges);

}  // namespace selvane
