// Archive headers and indexes of every version, plain or inside an
// executable, as the engine reads them from game folders.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "files/PackIndex.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    selvane::MemoryPackSource source(data, size);
    std::vector<std::string> problems;
    const auto index = selvane::readPackIndex(source, "fuzz.pfs", &problems);
    if (index) {
        for (const auto& [name, entry] : index->entries) {
            // Every entry kept must lie inside the input.
            if (entry.info.offset < 0 || entry.info.size < 0 ||
                static_cast<std::uint64_t>(entry.info.offset + entry.info.size) > size)
                __builtin_trap();
        }
    }
    selvane::readPackIndexBlock(source);
    return 0;
}
