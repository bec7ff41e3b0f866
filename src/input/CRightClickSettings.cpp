/*
 * Applies the rclick tag's attributes to the right-click settings.
 */
#include "input/CRightClickSettings.h"

namespace selvane {

void applyRightClickTag(CRightClickSettings& settings, const std::string* allow, const std::string* file) {
    settings.allowed = !allow || *allow != "0";
    if (file) settings.file = *file;
}

}  // namespace selvane
