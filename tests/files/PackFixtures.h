#pragma once

// Small writers for pack archive fixtures, built on the archive writer the
// tool uses.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "files/CPackFile.h"
#include "files/MainPackPath.h"
#include "files/PackWriter.h"
#include "support/TempDir.h"

namespace selvane::test {

using Entries = std::vector<std::pair<std::string, std::string>>;

inline std::vector<PackInput> packInputs(const Entries& entries) {
    std::vector<PackInput> inputs;
    for (const auto& [name, bytes] : entries) inputs.push_back({name, bytes, ""});
    return inputs;
}

inline void writeArchive(const TempDir& dir, const std::string& relative, int version, const Entries& entries) {
    dir.write(relative, "");
    FILE* out = std::fopen((dir.path() / relative).c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::string error;
    EXPECT_FALSE(writePackArchive(out, version, packInputs(entries), 0, error)) << error;
    std::fclose(out);
}

// The whole content of a game-data name as the engine reads it; "<missing>"
// when it cannot be opened.
inline std::string readGameFile(CPackFile& file, const std::string& name) {
    if (file.open(name)) return "<missing>";
    std::string bytes(static_cast<std::size_t>(file.getSize()), '\0');
    const std::size_t got = file.read(bytes.data(), bytes.size());
    bytes.resize(got);
    file.close();
    return bytes;
}

inline std::string readGameFile(const std::string& name) {
    CPackFile file;
    return readGameFile(file, name);
}

// Every test starts with empty archive caches and no main archive.
class PackStateGuard {
public:
    PackStateGuard() : m_main(mainPackPath()) {
        CPackFile::clearCaches();
        setMainPackPath("");
    }
    ~PackStateGuard() {
        CPackFile::clearCaches();
        setMainPackPath(m_main);
    }

private:
    std::string m_main;
};

}  // namespace selvane::test
