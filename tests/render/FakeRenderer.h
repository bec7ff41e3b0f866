/*
 * A renderer stub for tests that draws nothing. initialize appends the renderer's name to an
 * optional shared log and returns the failInitialize flag it was built with, so a test can see
 * which renderers were tried and in what order. createSurface hands out a new CSurface on each
 * call, and every other method returns zero, false or an empty pointer.
 */
#pragma once

#include "render/CSurface.h"
#include "render/IGraphicsRenderer.h"

#include <string>
#include <vector>

namespace selvane::test {

// A renderer that draws nothing: it records initialisation and hands out
// memory surfaces, which is all the loaders and the surface manager need.
class FakeRenderer : public IGraphicsRenderer {
public:
    FakeRenderer() = default;
    FakeRenderer(bool failInitialize, std::vector<std::string>* log, std::string name)
        : m_failInitialize(failInitialize), m_log(log), m_name(std::move(name)) {}
    bool initialize(CMainWindow*) override
    {
        if (m_log)
            m_log->push_back(m_name);
        return m_failInitialize;
    }
    bool beginFrame() override { return false; }
    void endFrame() override {}
    void clear() override {}
    int getWidth() const override { return 0; }
    int getHeight() const override { return 0; }
    std::shared_ptr<ISurface> getRenderTarget() const override { return {}; }
    void setRenderTarget(std::shared_ptr<ISurface>) override {}
    void captureScreen(ISurface&) override {}
    bool isClearPending() const override { return false; }
    void setClearPending(bool) override {}
    std::shared_ptr<ILayer> createLayer() override { return {}; }
    std::shared_ptr<ISurface> createSurface() override { return std::make_shared<CSurface>(); }

private:
    bool m_failInitialize = false;
    // The renderer does not own this vector, so the vector must outlive the renderer; null turns
    // logging off.
    std::vector<std::string>* m_log = nullptr;
    std::string m_name;
};

}  // namespace selvane::test
