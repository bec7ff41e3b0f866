#pragma once

#include <memory>

#include "save/ISerializable.h"

namespace selvane {

// The backlog as game saves keep it. A load reads the saved record into a
// fresh one first and applies it only once the whole save has been checked,
// so a damaged file never touches the running backlog.
class ISaveBacklog {
public:
    virtual ~ISaveBacklog() = default;
    // A copy of the running backlog (copyCurrent) or an empty record to read
    // a save into.
    virtual std::shared_ptr<ISerializable> makeRecord(bool copyCurrent) = 0;
    // The backlog becomes the record (one made by makeRecord).
    virtual void restoreRecord(const ISerializable& record) = 0;
};

}  // namespace selvane
