/*
 * Feeds arbitrary bytes to the shared fuzz record reader in plain read mode.
 */
#include <cstddef>
#include <cstdint>

#include "SerializerFuzzRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    selvane::fuzz::readFuzzRecord(data, size, selvane::CSerializer::Mode::Read);
    return 0;
}
