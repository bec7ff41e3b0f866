#pragma once

#include "input/CKeyConfig.h"
#include "save/ISerializable.h"

namespace selvane {

// The key configuration as game saves hold it: tag 1 is the binding map, a
// count followed by each role (int32) and its set of input codes. The wheel
// maps are not saved.
class CSelvaneKeyConfig final : public CKeyConfig, public ISerializable {
public:
    using CKeyConfig::CKeyConfig;

    void serialize(CSerializer& serializer) const override;
    // A missing or damaged binding map leaves the current bindings as they
    // are; a readable one replaces them whole.
    void deserialize(CSerializer& serializer) override;
};

}  // namespace selvane
