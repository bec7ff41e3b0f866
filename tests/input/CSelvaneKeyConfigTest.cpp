/*
 * Checks that CSelvaneKeyConfig writes its bindings through CSerializer and reads them back. saved
 * produces a block from one config, and a reader over that block loads it into another config. The
 * wheel maps are not part of the block, and a truncated block must never leave the bindings half
 * read.
 */
#include <gtest/gtest.h>

#include "input/CSelvaneKeyConfig.h"
#include "save/CSerializer.h"
#include "InputFixture.h"

namespace selvane {
namespace {

using test::InputRig;

CMemory saved(const CSelvaneKeyConfig& config) {
    CSerializer writer;
    config.serialize(writer);
    return writer.finish();
}

TEST(CSelvaneKeyConfig, BindingsSurviveASaveButTheWheelMapsDoNot) {
    InputRig rig;
    CSelvaneKeyConfig original(rig.input);
    const std::string role = "0", keys = "32,137";
    std::string error;
    applyKeyConfigTag(original, &role, &keys, error);
    original.bind(20, 300);

    CSelvaneKeyConfig loaded(rig.input);
    // Role 0 is unbound first, so any wheel binding seen afterwards could only come from the save.
    loaded.unbindRole(0);
    CSerializer reader(saved(original));
    loaded.deserialize(reader);
    EXPECT_EQ(loaded.bindings(), original.bindings());
    EXPECT_FALSE(loaded.isBoundToWheelDown(0));  // unbound before loading, and not in the save
}

TEST(CSelvaneKeyConfig, ADamagedSaveLeavesTheBindingsAlone) {
    InputRig rig;
    CSelvaneKeyConfig original(rig.input);
    const CMemory block = saved(original);
    const std::string bytes(reinterpret_cast<const char*>(block.data()), block.size());
    // Every truncation of the saved block: bindings are either read whole or
    // kept as they were.
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        CSelvaneKeyConfig loaded(rig.input);
        // Role 3 is cleared first, so the untouched state differs from the saved one and the two
        // accepted outcomes can be told apart.
        loaded.unbindRole(3);
        const auto before = loaded.bindings();
        // Only the first length bytes are copied, so every length here is short of the full block.
        CSerializer reader(CMemory::copyOf(bytes.data(), length));
        loaded.deserialize(reader);
        EXPECT_TRUE(loaded.bindings() == before || loaded.bindings() == original.bindings()) << length;
    }
}

}  // namespace
}  // namespace selvane
