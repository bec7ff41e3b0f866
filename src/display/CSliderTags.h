#pragma once

#include <functional>
#include <string>

#include "display/ILayerTagHost.h"

namespace selvane {

class CDisplayManager;

// The slider and uidel tags. A slider reads its start value from a script
// variable and writes the dragged value back to it; it is kept in the
// display manager's UI registry under its id and is not part of a save.
class CSliderTags {
public:
    // The script's integer variables, as the runner keeps them.
    struct Variables {
        std::function<int(const std::string& name)> get;
        std::function<void(const std::string& name, int value)> set;
    };

    CSliderTags(CDisplayManager& display, ILayerTagHost& host, Variables variables);

    bool slider(const LayerAttributes& a);
    bool uidel(const LayerAttributes& a);

private:
    CDisplayManager& m_display;
    ILayerTagHost& m_host;
    Variables m_variables;
};

}  // namespace selvane
