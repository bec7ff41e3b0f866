// The GPU renderer beside the software one on the same busy scenes, the
// upload of a full-screen image, a 60-frame cross-fade and the cost of the
// layer program. On a machine without a graphics card the GPU side runs on
// Mesa's llvmpipe: the ratio between the two is what counts there.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>

#include "display/CDisplayManager.h"
#include "display/CGdiRenderer.h"
#include "display/CGpuRenderer.h"
#include "display/CGpuSurface.h"
#include "display/CSelvaneLayer.h"
#include "platform/IGlContext.h"

namespace {

using namespace selvane;

// Returns null when no surfaceless OpenGL context can be made, or when initializeWithSize returns
// a truthy value, which this code treats as failure; callers take null to mean the benchmark
// should be skipped.
std::shared_ptr<CGpuRenderer> makeGpu(int width, int height) {
    std::string error;
    auto context = createSurfacelessGlContext(error);
    if (!context) return nullptr;
    auto renderer = std::make_shared<CGpuRenderer>(std::move(context), nullptr);
    if (renderer->initializeWithSize(width, height)) return nullptr;
    return renderer;
}

// Both paths return null on failure, so every caller can use one null check whether it asked for
// the GPU or the software renderer.
std::shared_ptr<IGraphicsRenderer> makeRenderer(bool gpu, int width, int height) {
    if (gpu) return makeGpu(width, height);
    auto software = std::make_shared<CGdiRenderer>();
    if (software->initializeWithSize(width, height)) return nullptr;
    return software;
}

// Writes each pixel as one 32-bit word: the top byte is alpha, the next byte ramps with x, the one
// below ramps with y, and the low byte is 0x60. It assumes 4 bytes a pixel. For SurfaceFormatAlpha
// the alpha falls off with squared distance from the centre. For a 256-wide sprite, the centre
// gets 255; at dx=128, dy=0 it is 255 - 16384*255/16385 = 1; the corners clamp to 0. Every other
// format is opaque.
std::shared_ptr<ISurface> picture(IGraphicsRenderer& renderer, int width, int height, int format) {
    auto surface = renderer.createSurface();
    surface->create(width, height, format, 0);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(surface->getLine(y));
        for (int x = 0; x < width; ++x) {
            const int dx = x - width / 2, dy = y - height / 2;
            const int alpha = format == SurfaceFormatAlpha ? std::max(0, 255 - (dx * dx + dy * dy) * 255 / (width * width / 4 + 1)) : 255;
            row[x] = static_cast<std::uint32_t>(alpha) << 24 | static_cast<std::uint32_t>(x * 255 / width) << 16 |
                     static_cast<std::uint32_t>(y * 255 / height) << 8 | 0x60;
        }
    }
    return surface;
}

// A background, twenty moving sprites with alpha in all blend modes, two of
// them turning: a busy visual-novel screen.
struct BusyScene {
    std::shared_ptr<IGraphicsRenderer> renderer;
    std::unique_ptr<CDisplayManager> display;
    std::vector<std::shared_ptr<CSelvaneLayer>> sprites;

    // The background is added first and the 20 sprites after it, so the sprites sit above it. All
    // sprites share one 256×256 surface. Blend modes cycle with i % 4. Only sprites 0 and 1 turn,
    // by 15 around (128,128), the sprite's centre.
    BusyScene(std::shared_ptr<IGraphicsRenderer> r, bool software, int width, int height) : renderer(std::move(r)) {
        DisplaySettings settings;
        settings.width = width, settings.height = height;
        display = std::make_unique<CDisplayManager>(renderer, software, nullptr, settings);
        add("bg", picture(*renderer, width, height, SurfaceFormatOpaque));
        const auto sprite = picture(*renderer, 256, 256, SurfaceFormatAlpha);
        const char* modes[] = {"normal", "add", "multiply", "screen"};
        for (int i = 0; i < 20; ++i) {
            auto node = add(std::string("s").append(std::to_string(i)), sprite);
            node->applyProperties({{"layermode", modes[i % 4]}, {"alpha", "200"}});
            if (i < 2) node->applyProperties({{"rotate", "15"}, {"anchorx", "128"}, {"anchory", "128"}});
            sprites.push_back(node);
        }
        display->flip();
    }
    // Hangs a new image node under the root by id and returns it, so the caller can set properties
    // on it afterwards.
    std::shared_ptr<CSelvaneLayer> add(const std::string& id, std::shared_ptr<ISurface> surface) {
        auto node = CSelvaneLayer::createImage(renderer, nullptr);
        node->setSurface(std::move(surface));
        display->getRoot()->setNode(id, node);
        return node;
    }
    // Moves every sprite on each call. Taking the position modulo (game size - 256) keeps a
    // 256-pixel sprite inside the screen. For example, n=0 and i=1 at width 1280 gives left = 97 %
    // 1024 = 97. A game width or height of 256 would make this a modulo by zero.
    void frame(int n) {
        for (std::size_t i = 0; i < sprites.size(); ++i) {
            sprites[i]->setLeft(static_cast<float>((n * 7 + static_cast<int>(i) * 97) % (display->getGameWidth() - 256)));
            sprites[i]->setTop(static_cast<float>((n * 3 + static_cast<int>(i) * 53) % (display->getGameHeight() - 256)));
        }
        // Flip, event pass and render run in this order each frame, so the frame that is rendered
        // includes the moves just made.
        display->flip();
        display->processEvents();
        display->renderFrame();
    }
};

void busyFrames(benchmark::State& state) {
    const bool gpu = state.range(0) != 0;
    const int width = static_cast<int>(state.range(1)), height = static_cast<int>(state.range(2));
    auto renderer = makeRenderer(gpu, width, height);
    if (!renderer) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    BusyScene scene(renderer, !gpu, width, height);
    int n = 0;
    for (auto _ : state) scene.frame(n++);
    // The label shows the GPU device name, so a run on llvmpipe can be told apart from one on real
    // hardware.
    state.SetLabel(gpu ? std::static_pointer_cast<CGpuRenderer>(renderer)->getDeviceName() : "software");
}
BENCHMARK(busyFrames)->ArgNames({"gpu", "w", "h"})->Args({0, 1280, 720})->Args({1, 1280, 720})
    ->Args({0, 1920, 1080})->Args({1, 1920, 1080})->Unit(benchmark::kMillisecond);

// A full-screen image changed and uploaded again each iteration.
void uploadFullScreen(benchmark::State& state) {
    auto renderer = makeGpu(1920, 1080);
    if (!renderer) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    // The cast relies on the GPU renderer's createSurface handing out a CGpuSurface.
    auto surface = std::static_pointer_cast<CGpuSurface>(picture(*renderer, 1920, 1080, SurfaceFormatOpaque));
    for (auto _ : state) {
        // Flipping one bit each round changes the pixels, so every getTexture call has new
        // content.
        surface->getLine(0)[0] ^= 1;
        benchmark::DoNotOptimize(surface->getTexture());
        renderer->endFrame();  // waits for the upload
    }
    // Each iteration counts 1920 × 1080 × 4 = 8,294,400 bytes.
    state.SetBytesProcessed(state.iterations() * 1920LL * 1080 * 4);
}
BENCHMARK(uploadFullScreen)->Unit(benchmark::kMillisecond);

// Sixty frames of a 1280×720 cross-fade between two pictures.
void crossFade(benchmark::State& state) {
    const bool gpu = state.range(0) != 0;
    auto renderer = makeRenderer(gpu, 1280, 720);
    if (!renderer) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    DisplaySettings settings;
    settings.width = 1280, settings.height = 720;
    CDisplayManager display(renderer, !gpu, nullptr, settings);
    auto node = CSelvaneLayer::createImage(renderer, nullptr);
    display.getRoot()->setNode("bg", node);
    const std::shared_ptr<ISurface> pictures[] = {picture(*renderer, 1280, 720, SurfaceFormatOpaque),
                                                  picture(*renderer, 1280, 720, SurfaceFormatAlpha)};
    node->setSurface(pictures[0]);
    display.flip();
    display.renderFrame();
    int turn = 0;
    for (auto _ : state) {
        // ++turn & 1 gives 1, 0, 1, … so the pictures alternate, and the first timed round fades
        // to the alpha picture.
        node->setSurface(pictures[++turn & 1]);
        display.beginTransition(TransitionCrossFade, nullptr, 0, 0);
        for (int frame = 0; frame < 60; ++frame) {
            // Alpha runs from 0 to 59/60 and never reaches 1 inside the loop. endTransition closes
            // each fade.
            display.setTransitionAlpha(static_cast<float>(frame) / 60.0f);
            display.renderFrame();
        }
        display.endTransition();
    }
}
BENCHMARK(crossFade)->ArgNames({"gpu"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Start-up: a context plus the one layer program, and the program alone.
void programStartUp(benchmark::State& state) {
    // Each iteration builds a whole context and renderer, so the timed cost covers both.
    // program_ms averages only the layer-program share over the five fixed iterations.
    double program = 0;
    for (auto _ : state) {
        auto renderer = makeGpu(64, 64);
        if (!renderer) {
            state.SkipWithError("no OpenGL context");
            return;
        }
        program += renderer->getProgramMilliseconds();
    }
    state.counters["program_ms"] = program / static_cast<double>(state.iterations());
}
BENCHMARK(programStartUp)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
