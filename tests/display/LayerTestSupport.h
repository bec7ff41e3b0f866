/*
 * Supplies in-memory test doubles for the display tag tests. ImageFiles answers image reads from a
 * name-to-bytes map that addPng fills, and falls back to files under a folder when one is set.
 * RecordingHost stands in for the tag host: it stores reported errors and notes, counts wait,
 * resume and layer-event calls, and answers its query hooks from plain fields or fixed values.
 */
#pragma once

// Test doubles shared by the display tag tests: image files kept in memory
// and a tag host that records what the tags report.

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "display/ILayerTagHost.h"
#include "render/CPng.h"
#include "render/CSurface.h"
#include "render/IImageFileSource.h"

namespace selvane {

class ImageFiles : public IImageFileSource {
public:
    // Encoded file contents keyed by the exact name the loader asks for; entries here win over the
    // folder.
    std::map<std::string, std::vector<std::uint8_t>> files;
    // When set, names missing from the map are read from this folder.
    std::string folder;
    // Returns false once bytes holds the file, and true when the name is neither in the map nor
    // readable under folder; the size argument is ignored. Backslashes in the name become forward
    // slashes, so a name like a\b.png is opened as folder/a/b.png.
    bool readFile(const std::string& name, std::size_t, std::vector<std::uint8_t>& bytes) override {
        const auto it = files.find(name);
        if (it != files.end()) {
            bytes = it->second;
            return false;
        }
        if (folder.empty()) return true;
        std::string path = name;
        std::replace(path.begin(), path.end(), '\\', '/');
        std::ifstream in(folder + "/" + path, std::ios::binary);
        if (!in) return true;
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return false;
    }
    void addPng(const std::string& name, int width, int height, int format, std::uint32_t fill) {
        CSurface surface;
        surface.create(width, height, format, 0);
        surface.fill(fill);
        CPng::save(surface, files[name], 6);
    }
};

class RecordingHost : public ILayerTagHost {
public:
    std::vector<std::string> errors, notes;
    bool replaying = false, debugSkipping = false;
    int waits = 0, resumes = 0, events = 0;
    void reportError(std::string_view m) override { errors.emplace_back(m); }
    void note(std::string_view m) override { notes.emplace_back(m); }
    bool isReplaying() const override { return replaying; }
    bool isDebugSkipping() const override { return debugSkipping; }
    TextEncoding encoding() const override { return TextEncoding::Utf8; }
    void waitForTween() override { ++waits; }
    void resumeFromTween() override { ++resumes; }
    void callLayerEvent(const std::string&, const std::string&, const std::string&) override { ++events; }
    // Always reports the pointer at (5, 6), so tags that read it see a fixed position.
    void mousePosition(float& x, float& y) override { x = 5, y = 6; }
    std::shared_ptr<IDisplayObject> messageLayerPage(std::string_view) override { return nullptr; }
    bool applyMessageLayerProperties(std::string_view, const LayerAttributes&) override { return false; }
    void attachMessageLayerTween(std::string_view, int) override {}
    std::set<int> takeMessageLayerTweens(std::string_view) override { return {}; }
};

}  // namespace selvane
