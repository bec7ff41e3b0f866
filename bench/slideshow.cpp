// A slideshow of 200 different 1024 × 1024 pictures, each shown with lyc and
// flipped in, the previous one deleted. Goal: the surface manager's bytes
// never exceed the cache budget plus the pictures the fore and back pages
// hold (two here), so memory stays flat however many pictures a game shows.
// Counters: the manager's peak, that bound, and the process's peak RSS.
#include "../tests/render/MemoryImageFiles.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <map>
#include <string>

#include "display/CDisplayManager.h"
#include "display/CGdiRenderer.h"
#include "display/CLayerTags.h"
#include "display/CTweenRegistry.h"
#include "render/CImageLoaders.h"
#include "render/CPng.h"
#include "render/CSurface.h"
#include "render/CSurfaceManager.h"
#include "render/IImageFileSource.h"

namespace {

using namespace selvane;

constexpr int kPictures = 200;
constexpr int kSide = 1024;
// 1024 * 1024 * 4 bytes = 4 MiB per picture, computed in 64 bits.
constexpr std::int64_t kPictureBytes = std::int64_t(kSide) * kSide * 4;
// Eight pictures, 32 MiB: the surface cache budget given to the display.
constexpr std::int64_t kBudget = 8 * kPictureBytes;

using MemoryFiles = test::MemoryImageFiles;

// A host that counts reported errors and otherwise does nothing. It reports no replay and UTF-8,
// puts the mouse at the origin, gives no message-layer page and hands back an empty tween set.
class QuietHost : public ILayerTagHost {
public:
    int errors = 0;
    void reportError(std::string_view) override { ++errors; }
    void note(std::string_view) override {}
    bool isReplaying() const override { return false; }
    TextEncoding encoding() const override { return TextEncoding::Utf8; }
    void waitForTween() override {}
    void resumeFromTween() override {}
    void callLayerEvent(const std::string&, const std::string&, const std::string&) override {}
    void mousePosition(float& x, float& y) override { x = y = 0; }
    std::shared_ptr<IDisplayObject> messageLayerPage(std::string_view) override { return nullptr; }
    bool applyMessageLayerProperties(std::string_view, const LayerAttributes&) override { return false; }
    void attachMessageLayerTween(std::string_view, int) override {}
    std::set<int> takeMessageLayerTweens(std::string_view) override { return {}; }
};

// Encodes 200 distinct PNGs into memory. The fill is i * 0x010203 under an opaque top byte: for
// example, i = 2 gives 0xFF020406. Even i = 199 gives 0xC89055, which stays within 24 bits, so the
// alpha byte is never disturbed.
std::shared_ptr<MemoryFiles> pictures() {
    auto files = std::make_shared<MemoryFiles>();
    CSurface surface;
    surface.create(kSide, kSide, SurfaceFormatOpaque, 0);
    for (int i = 0; i < kPictures; ++i) {
        surface.fill(0xFF000000u | static_cast<std::uint32_t>(i * 0x010203));
        CPng::save(surface, files->files["pic" + std::to_string(i) + ".png"], 1);
    }
    return files;
}

// On Linux ru_maxrss is in kilobytes, so dividing by 1024 gives megabytes.
double peakRssMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_Slideshow(benchmark::State& state) {
    const auto files = pictures();
    std::int64_t peak = 0;
    int errors = 0;
    for (auto _ : state) {
        // A fresh renderer, display, tween registry, history and host are built on each iteration,
        // so no surfaces carry over between runs.
        auto renderer = std::make_shared<CGdiRenderer>();
        renderer->initializeWithSize(1280, 720);
        DisplaySettings settings;
        settings.width = 1280, settings.height = 720;
        settings.surfaceCacheSize = kBudget;
        CDisplayManager display(renderer, true, std::make_shared<CImageLoaders>(files), settings);
        CTweenRegistry tweens;
        CLayerHistory history;
        QuietHost host;
        CLayerTags tags(display, tweens, history, host);
        auto& manager = *display.getSurfaceManager();
        for (int i = 0; i < kPictures; ++i) {
            // The manager's bytes are sampled right after lyc loads picture i, and again after the
            // flip and the rendered frame. Those are the two moments when the old and the new
            // picture can both be held.
            tags.lyc({{"id", "bg"}, {"file", "pic" + std::to_string(i)}, {"left", "100"}});
            peak = std::max(peak, manager.totalBytes());
            tags.flip({});
            display.processEvents();
            display.renderFrame();
            peak = std::max(peak, manager.totalBytes());
        }
        errors += host.errors;
    }
    state.counters["manager_peak_MB"] = static_cast<double>(peak) / (1 << 20);
    // The bound is the budget plus two pictures: 32 + 2 * 4 = 40 MiB.
    state.counters["goal_MB"] = static_cast<double>(kBudget + 2 * kPictureBytes) / (1 << 20);
    // 1 when the largest sample stayed at or under the bound, otherwise 0.
    state.counters["within_goal"] = peak <= kBudget + 2 * kPictureBytes ? 1 : 0;
    state.counters["process_peak_rss_MB"] = peakRssMegabytes();
    // Errors from every iteration's host are summed, so any failed lyc or flip shows up here.
    state.counters["errors"] = errors;
}
// A single iteration is enough, since one pass already shows 200 pictures.
BENCHMARK(BM_Slideshow)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
