#pragma once

#include <memory>

#include "files/File.h"

namespace selvane {

// Loaders receive a factory and open their files only through the objects it
// creates, so they never care whether bytes come from a loose file or an
// archive. This one creates plain files (tests and tools); the game-data
// factory derives from it.
class CFileFactory {
public:
    virtual ~CFileFactory() = default;
    virtual std::shared_ptr<CFile> create();
};

}  // namespace selvane
