/*
 * Expands one PackBits-style row into a fixed-size buffer, reading headers until either the data
 * or the row runs out. A row that ends short is reported as a failure.
 */
#include "render/PackBits.h"

#include <algorithm>
#include <cstring>

namespace selvane {

bool unpackBitsRow(std::span<const std::uint8_t> data, std::span<std::uint8_t> row)
{
    std::size_t in = 0;
    std::size_t out = 0;
    while (in < data.size() && out < row.size()) {
        const unsigned header = data[in++];
        if (header < 128) {
            const std::size_t count = header + 1;
            // A literal run cut off by the end of the data fails. A run that overruns the row is
            // consumed whole but only partly written.
            if (count > data.size() - in)
                return true;
            const std::size_t kept = std::min(count, row.size() - out);
            std::memcpy(row.data() + out, data.data() + in, kept);
            in += count;
            out += kept;
        } else {
            if (in >= data.size())
                return true;
            // Header 255 repeats the byte twice, and header 128 repeats it 129 times.
            const std::size_t kept = std::min<std::size_t>(257 - header, row.size() - out);
            std::memset(row.data() + out, data[in++], kept);
            out += kept;
        }
    }
    return out < row.size();
}

}  // namespace selvane
