#pragma once

#include <memory>

namespace selvane {

class CDisplayManager;
class CSelvaneDebugger;

// The debug server's memory_layer route reads the display's surface manager
// and the glyph atlas; its font_cache route dumps the glyph cache into
// "_font_cache/" of the game folder.
void connectDebuggerToDisplay(CSelvaneDebugger& debugger, std::shared_ptr<CDisplayManager> display);

}  // namespace selvane
