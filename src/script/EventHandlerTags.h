#pragma once

#include <map>
#include <string_view>

#include "script/CSelvane.h"

namespace selvane {

// The engine-wide seton…/delon… tags: keys (setonpush), window buttons,
// screen direction, the mode changes (auto mode, skips, hide, backlog) and
// the finish of videos and sound effects. Each setter keeps a copy of its
// tag as the handler; the delon form clears it.
void addEventHandlerTags(CSelvane& engine, std::map<std::string_view, CSelvane::TagHandler>& built);

}  // namespace selvane
