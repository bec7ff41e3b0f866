#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "save/SaveContainer.h"

namespace selvane {

class CSelvane;

// A decoded save as JSON: kind, version, stream size and every field of its
// record. `toUtf8` converts the engine-encoded texts.
nlohmann::json saveFileToJson(const SaveFile& file, const std::function<std::string(std::string_view)>& toUtf8);

// Whether a save would load into this game as its scenarios are now, and
// whether each position it resumes at (the current one and every call-stack
// frame) is still there, found at its index or by the load's self-repair.
struct SaveCheck {
    bool loads = false;
    bool positionFound = false;
    std::string text;  // one line, engine encoding
};
SaveCheck checkSaveAgainstGame(const SaveFile& file, CSelvane& engine);

}  // namespace selvane
