#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/IFramePresenter.h"
#include "platform/IPlatformWindow.h"
#include "support/XServer.h"

namespace selvane {
namespace {

// What the process has mapped that belongs to a GL driver.
std::string glLibrariesMapped() {
    std::ifstream maps("/proc/self/maps");
    std::string line, found;
    for (const char* name : {"libGLX", "libGL.so", "libEGL", "_dri.so", "libLLVM", "libgallium"}) {
        maps.clear();
        maps.seekg(0);
        while (std::getline(maps, line)) {
            if (line.find(name) != std::string::npos) {
                found += line.substr(line.find('/')) + "\n";
                break;
            }
        }
    }
    return found;
}

// Software-rendered frames go into the window's own framebuffer: a real
// window on a real X server shows them without a GL driver in the process,
// across a size change (which replaces SDL's window surface).
TEST(SdlPresent, SoftwareFramesReachARealWindowWithoutLoadingGl) {
    test::XServer server;
    if (!server.ready()) GTEST_SKIP() << "no X server (set DISPLAY or install Xvfb)";
    const char* previousDriver = std::getenv("SDL_VIDEODRIVER");
    const std::string savedDriver = previousDriver ? previousDriver : "";
    const char* previousPresent = std::getenv("SELVANE_PRESENT");
    unsetenv("SELVANE_PRESENT");
    setenv("SDL_VIDEODRIVER", "x11", 1);
    std::string mapped;
    bool opened = false;
    {
        auto window = createPlatformWindow({});
        opened = !window->open({kCentredPosition, kCentredPosition, 320, 240}, {.resizable = true}, "Selvane test");
        if (opened) {
            auto presenter = createFramePresenter(*window);
            std::vector<std::uint32_t> frame(400 * 300, 0xFF336699u);
            for (int i = 0; i < 5; ++i) {
                PlatformEvent event;
                while (window->pollEvent(event)) {
                }
                presenter->present(frame.data(), 320, 240, 400 * 4);
            }
            window->setClientRect({kCentredPosition, kCentredPosition, 400, 300});
            for (int i = 0; i < 5; ++i) {
                PlatformEvent event;
                while (window->pollEvent(event)) {
                }
                // A frame larger than the window (the size change is not
                // through yet) is clipped, never written past the surface.
                presenter->present(frame.data(), 400, 300, 400 * 4);
            }
            mapped = glLibrariesMapped();
        }
    }
    if (previousDriver) setenv("SDL_VIDEODRIVER", savedDriver.c_str(), 1);
    if (previousPresent) setenv("SELVANE_PRESENT", previousPresent, 1);
    if (!opened) GTEST_SKIP() << "the X server refused an SDL window";
    EXPECT_EQ(mapped, "") << "GL libraries mapped by a software presentation";
}

}  // namespace
}  // namespace selvane
