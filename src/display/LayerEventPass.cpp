/*
 * Holds the process-wide active pass and the latest pointer, and routes layer handlers through
 * whichever pass is active; a handler made by makeLayerEventHandler does nothing outside an
 * update.
 */
#include "display/LayerEventPass.h"

namespace selvane {

namespace {
LayerEventPass* g_active = nullptr;
PointerState g_latest;
}

const PointerState& LayerEventPass::latestPointer() { return g_latest; }

LayerEventPass* LayerEventPass::active() { return g_active; }

// Saves the previous active pass and puts it back on destruction, so nested scopes unwind in
// order.
LayerEventPass::Scope::Scope(LayerEventPass& pass) : m_saved(g_active) { g_active = &pass; }
LayerEventPass::Scope::~Scope() { g_active = m_saved; }

void LayerEventPass::begin(const PointerState& pointer) {
    m_pointer = pointer;
    g_latest = pointer;
    m_clickRan = m_rolloverRan = false;
}

void LayerEventPass::fire(int kind, bool penetration, const LayerEventCall& call) {
    if (m_suppressed) return;
    // Only non-penetrating click and rollover handlers use the per-frame flags: the first one
    // fires, and later ones in that frame return.
    if (!penetration && (kind == EventClick || kind == EventRollover)) {
        bool& ran = kind == EventClick ? m_clickRan : m_rolloverRan;
        if (ran) return;
        ran = true;
    }
    if (m_sink) m_sink(call);
}

LayerEventHandler makeLayerEventHandler(int kind, bool penetration, LayerEventCall call) {
    return [kind, penetration, call = std::move(call)] {
        if (LayerEventPass* pass = LayerEventPass::active()) pass->fire(kind, penetration, call);
    };
}

}  // namespace selvane
