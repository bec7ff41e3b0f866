/*
 * Builds the `var` tag handler. EngineVarHost forwards each host query to the engine's variables,
 * encoding, file factory, message layers, display and sound. makeVarTagHandler keeps one host and
 * one CVarTag in shared state, which both the engine's random source and the returned handler use.
 */
#include "script/VarTagHandler.h"

#include <memory>

#include "script/CSelvane.h"
#include "script/CVarTag.h"

namespace selvane {

namespace {

class EngineVarHost : public IVarHost {
public:
    explicit EngineVarHost(CSelvane& engine) : m_engine(engine) {}
    CSelvaneVariables& variables() override { return m_engine.variables(); }
    TextEncoding encoding() const override { return m_engine.encoding(); }
    CFileFactory& files() override { return *m_engine.subsystems().files; }
    void scriptError(const CScriptBlock& block, std::string_view utf8Message) override {
        m_engine.scriptError(1, block, utf8Message);
    }
    bool isFullscreen() override {
        const IVarWindowState* window = windowState();
        return window && window->isFullscreen();
    }
    IRunnerMessageLayers* messages() override { return m_engine.subsystems().messages.get(); }
    bool isMinimized() override {
        const IVarWindowState* window = windowState();
        return window && window->isMinimized();
    }

    bool soundInfo(const std::string* id, const std::string& name) override {
        return m_engine.subsystems().sound->reportInfo(id, name, m_engine.variables());
    }
    IRunnerDisplay* display() override { return m_engine.subsystems().display.get(); }

private:
    // Null when the window subsystem does not also derive from IVarWindowState, and then both
    // window queries answer false.
    const IVarWindowState* windowState() const {
        return dynamic_cast<const IVarWindowState*>(m_engine.subsystems().window.get());
    }

    CSelvane& m_engine;
};

struct EngineVarTag {
    // host is declared before tag, so it is fully built before tag takes a reference to it;
    // swapping the two fields would hand tag an unbuilt host.
    explicit EngineVarTag(CSelvane& engine) : host(engine), tag(host, engine.random()) {}
    EngineVarHost host;
    CVarTag tag;
};

}  // namespace

std::function<void(const CScriptBlock& block, bool replay)> makeVarTagHandler(CSelvane& engine) {
    auto state = std::make_shared<EngineVarTag>(engine);
    engine.setRandomSource([state] { return state->tag.draw(); });
    // Both lambdas hold the shared state, so it lives while either is kept. The replay flag is
    // ignored, so a replayed `var` tag runs like a fresh one.
    return [state](const CScriptBlock& block, bool) { state->tag.run(block); };
}

}  // namespace selvane
