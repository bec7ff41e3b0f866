#pragma once

#include <memory>

namespace selvane {

class CDisplayManager;
class CMessageDisplay;
class CSelvane;
class IGlyphSource;

// The message layers of a running game, on the display (null: measured, not
// drawn). Made before the engine, handed to it as its message subsystem;
// `connectEngineMessages` then wires the runner's services and registers the
// message and text tags in the engine's tag table.
std::shared_ptr<CMessageDisplay> makeEngineMessages(std::shared_ptr<CDisplayManager> display);
void connectEngineMessages(CMessageDisplay& messages, CSelvane& engine);

}  // namespace selvane
