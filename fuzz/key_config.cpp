// The key configuration of a game save: any bytes must load whole or leave
// the bindings alone, never crash.
#include <cstddef>
#include <cstdint>

#include "input/CSelvaneInput.h"
#include "input/CSelvaneKeyConfig.h"
#include "save/CSerializer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    selvane::DeviceState devices;
    selvane::CSelvaneInput input(devices);
    selvane::CSelvaneKeyConfig config(input);
    selvane::CSerializer reader(selvane::CMemory::copyOf(data, size));
    config.deserialize(reader);
    for (const auto& [role, codes] : config.bindings()) (void)config.isRoleDecided(role);
    return 0;
}
