#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "save/ISerializable.h"
#include "script/CScriptBlock.h"

namespace selvane {

// The execution position: the scenario file, the index of the next block,
// the interrupt queue that runs before it, and the state of the wait the
// runner is in. A save stores the position and the queue (and the mode to
// resume in); the wait state is live only.
//
// Saved as tag 1 the mode to resume in, tag 2 the previous mode, tag 3 the
// file, tag 4 the index, tag 6 the interrupt queue (front first) and tag 8 a
// copy of the block at the index, which lets a load find its place again
// after the scenario was edited.
class CCaret : public ISerializable {
public:
    struct Wait {
        bool time = false;
        bool text = false;
        bool tween = false;
        bool sound = false;
        bool video = false;
        std::string channel;
        std::string videoLayer;
        std::uint32_t deadline = 0;

        bool any() const { return time || text || tween || sound || video; }
    };

    std::string file;
    std::int32_t index = 0;
    std::deque<CScriptBlock> interrupts;
    Wait wait;

    // Filled by the runner just before saving.
    std::int32_t resumeMode = 0;
    std::int32_t previousMode = 0;
    CScriptBlock blockAtIndex;

    void clearWait() { wait = Wait{}; }

    void serialize(CSerializer& serializer) const override;
    void deserialize(CSerializer& serializer) override;
};

}  // namespace selvane
