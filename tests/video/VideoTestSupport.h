#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "VideoWriters.h"
#include "files/File.h"
#include "render/CSurface.h"
#include "support/TempDir.h"
#include "video/VideoClock.h"

namespace selvane::test {

// A clock the test moves by hand.
struct ManualClock {
    std::uint32_t now = 1000;
    VideoClock reader() {
        return [this] { return now; };
    }
};

// A memory surface that counts how often a picture was made in it (every
// JPEG decode re-creates the surface).
class CountingSurface : public CSurface {
public:
    int creates = 0;
    bool create(int width, int height, int format, int flags) override {
        ++creates;
        return CSurface::create(width, height, format, flags);
    }
};

// Writes bytes into the folder and opens them as a game file.
inline std::shared_ptr<CFile> openFixture(const TempDir& dir, const std::string& name, const Bytes& bytes) {
    dir.write(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    auto file = std::make_shared<CFile>();
    file->setEncoding(TextEncoding::Utf8);
    file->setBaseDirectory(dir.str());
    if (file->open(name)) return nullptr;
    return file;
}

// Luma of a grey pixel (the green byte of 0xAARRGGBB).
inline int grey(std::uint32_t pixel) { return static_cast<int>((pixel >> 8) & 0xFF); }
inline int alphaOf(std::uint32_t pixel) { return static_cast<int>(pixel >> 24); }

}  // namespace selvane::test
