// The game's command-line parser on arbitrary text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "config/CommandLine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)selvane::parseCommandLine(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
