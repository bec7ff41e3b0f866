#pragma once

#include "platform/IPlatformWindow.h"

namespace selvane {

// The largest client rectangle with the aspect ratio of width x height that
// fits the desktop together with the frame extras, centred along the axis
// that has room to spare (sizes rounded as floor(v + 0.5)).
PlatformRect shrinkToDesktop(int width, int height, PlatformSize desktop, PlatformSize frameExtras);

// The client size after a user resize that keeps `aspect` (width / height).
// Which side drives follows the last drive: a height-driven resize stays
// height-driven while the height keeps changing; a width-driven one turns
// height-driven only when the width did not change.
struct AspectResize {
    int width = 0;
    int height = 0;
    bool heightDriven = false;
};
AspectResize keepAspect(PlatformSize previous, PlatformSize proposed, float aspect, bool lastHeightDriven);

}  // namespace selvane
