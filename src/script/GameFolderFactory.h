#pragma once

#include <memory>
#include <string>

#include "files/CSelvanePackFile.h"

namespace selvane {

// Game-data files opened from a given folder instead of the process-wide
// game folder, so that several games (tests, benchmarks, tools) can run in
// one process.
class CGameFolderFileFactory : public CSelvanePackFileFactory {
public:
    explicit CGameFolderFileFactory(std::string nativeUtf8Folder) : m_folder(std::move(nativeUtf8Folder)) {}
    std::shared_ptr<CFile> create() override {
        auto file = CSelvanePackFileFactory::create();
        file->setBaseDirectory(m_folder);
        return file;
    }

private:
    std::string m_folder;
};

}  // namespace selvane
