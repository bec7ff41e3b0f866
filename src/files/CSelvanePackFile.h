#pragma once

#include <memory>
#include <string_view>

#include "files/CPackFile.h"
#include "files/FileFactory.h"

namespace selvane {

// The file class of every game-data read: a pack file that also resolves the
// script-defined path aliases ":alias\rest" (see MagicPath.h).
class CSelvanePackFile : public CPackFile {
public:
    std::shared_ptr<CFile> clone(bool copyState) const override;
    // False on success. ":alias\rest" opens the alias's base path + "\rest";
    // an unknown or empty alias, and any name starting with ":/", fail.
    bool open(std::string_view name) override;
};

// The factory handed to every loader.
class CSelvanePackFileFactory : public CFileFactory {
public:
    std::shared_ptr<CFile> create() override;
};

}  // namespace selvane
