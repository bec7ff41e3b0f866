#pragma once

// Shared fixtures of the font tests: a fontconfig configuration that sees
// only the Debian IPA and DejaVu fonts, game-data factories rooted in a
// temporary folder, and glyph helpers.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "script/GameFolderFactory.h"
#include "font/GlyphImage.h"
#include "support/TempDir.h"

namespace selvane::test {

inline const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const char* kIpaGothic = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

// A game folder with copies of Debian font files under chosen names.
class GameFolder {
public:
    void copyFont(const std::string& source, const std::string& name) const {
        m_dir.write(name, readFile(source));
    }
    std::shared_ptr<CGameFolderFileFactory> factory() const {
        return std::make_shared<CGameFolderFileFactory>(m_dir.str());
    }
    const TempDir& dir() const { return m_dir; }

private:
    TempDir m_dir;
};

// The glyph's coverage as rows of bytes (one per pixel).
std::vector<std::vector<int>> coverageRows(const GlyphImage& glyph);
// The whole character cell (advance × cell height) with the coverage at the
// glyph's offsets: what a reader of a rendered font must reproduce.
std::vector<std::vector<int>> cellCoverage(const GlyphImage& glyph);
// Sum of all coverage: a cheap "something was drawn".
long inkOf(const GlyphImage& glyph);

}  // namespace selvane::test
