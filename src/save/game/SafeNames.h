#pragma once

#include <string_view>

namespace selvane {

// A name a save may carry for a scenario or an image, or a script may give
// for a save file: relative (no leading "/" or "\", no drive letter), with no
// ".." component and not empty. Either separator counts.
bool isRelativeInsideName(std::string_view name);

// The tags a save may replay or queue: the layer, message-layer, music and
// effect tags whose logs a save holds, and the flow tags event handlers name.
// Tags that reach native code, Lua, the network or files are never among them.
bool isReplayableTag(std::string_view name);

}  // namespace selvane
