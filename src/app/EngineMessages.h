#pragma once

#include <memory>

namespace selvane {

class CDisplayManager;
class CMessageDisplay;
class CSelvane;
class IGlyphSource;

// The glyph source each new message layer draws its text with. The one
// place that chooses it, so that the font renderer replaces the stand-in
// here alone.
std::shared_ptr<IGlyphSource> createMessageGlyphSource();

// The message layers of a running game, on the display (null: measured, not
// drawn). Made before the engine, handed to it as its message subsystem;
// `connectEngineMessages` then wires the runner's services and registers the
// message and text tags in the engine's tag table.
std::shared_ptr<CMessageDisplay> makeEngineMessages(std::shared_ptr<CDisplayManager> display);
void connectEngineMessages(CMessageDisplay& messages, CSelvane& engine);

}  // namespace selvane
