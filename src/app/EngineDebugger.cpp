/*
 * Wires a debugger to a display. Its memory report lists the bytes of the surfaces in use and in
 * the cache, plus the font atlas. Its font-cache dump saves the font cache under "_font_cache/" in
 * the base directory.
 */
#include "app/EngineDebugger.h"

#include "display/CDisplayManager.h"
#include "files/NativePath.h"
#include "font/CFontRenderer.h"
#include "font/FontCacheFile.h"
#include "net/CDebugServer.h"
#include "net/CSelvaneDebugger.h"
#include "render/CSurfaceManager.h"
#include "render/ISurface.h"

namespace selvane {
namespace {

std::vector<std::pair<std::string, std::uint64_t>> sizes(const std::unordered_map<std::string, CSurfaceManager::SurfacePtr>& images) {
    std::vector<std::pair<std::string, std::uint64_t>> list;
    // A null surface counts as 0 bytes.
    for (const auto& [name, surface] : images) list.emplace_back(name, surface ? surface->getByteSize() : 0);
    return list;
}

}  // namespace

void connectDebuggerToDisplay(CSelvaneDebugger& debugger, std::shared_ptr<CDisplayManager> display) {
    // The callback holds only a weak pointer, so the debugger does not keep the display alive.
    // Once the display or its surface manager is gone, the report has empty surface lists but
    // still counts the font atlas bytes.
    std::weak_ptr<CDisplayManager> weak = display;
    debugger.setMemoryReport([weak] {
        const auto display = weak.lock();
        const auto surfaces = display ? display->getSurfaceManager() : nullptr;
        if (!surfaces) return memoryLayerReport({}, {}, CFontRenderer::atlasBytes());
        return memoryLayerReport(sizes(surfaces->inUse()), sizes(surfaces->cached()), CFontRenderer::atlasBytes());
    });
    debugger.setFontCacheDump([] { saveFontCache(nativePath("_font_cache/", textEncoding(), defaultBaseDirectory())); });
}

}  // namespace selvane
