/*
 * Writes and reads a caret's saved fields under fixed tags, and returns a loaded caret to a
 * runnable state.
 */
#include "script/CCaret.h"

#include "save/CSerializer.h"

namespace selvane {

void CCaret::serialize(CSerializer& serializer) const {
    serializer.put(1, resumeMode);
    serializer.put(2, previousMode);
    serializer.put(3, file);
    serializer.put(4, index);
    serializer.putObjects(6, interrupts);
    serializer.putObject(8, blockAtIndex);
}

void CCaret::deserialize(CSerializer& serializer) {
    serializer.get(1, resumeMode);
    serializer.get(2, previousMode);
    serializer.get(3, file);
    serializer.get(4, index);
    serializer.getObjects(6, interrupts);
    serializer.getObject(8, blockAtIndex);
    // A negative saved index is clamped to the first block.
    if (index < 0) index = 0;
    // Wait state is never saved, so a loaded caret starts with no wait.
    clearWait();
}

}  // namespace selvane
