#include "app/WindowGeometry.h"

#include <algorithm>
#include <cmath>

namespace selvane {

PlatformRect shrinkToDesktop(int width, int height, PlatformSize desktop, PlatformSize frameExtras) {
    const int available = desktop.width - frameExtras.width;
    const int availableHeight = desktop.height - frameExtras.height;
    const double aspect = double(width) / double(height);
    if (double(available) / double(availableHeight) > aspect) {
        const int newWidth = int(std::floor(availableHeight * aspect + 0.5));
        return {(desktop.width - newWidth) / 2, 0, newWidth, availableHeight};
    }
    const int newHeight = int(std::floor(available / aspect + 0.5));
    return {0, (desktop.height - newHeight) / 2, available, newHeight};
}

AspectResize keepAspect(PlatformSize previous, PlatformSize proposed, float aspect, bool lastHeightDriven) {
    const bool heightDriven = lastHeightDriven ? proposed.height != previous.height : proposed.width == previous.width;
    if (heightDriven) return {std::max(1, int(float(proposed.height) * aspect)), proposed.height, true};
    return {proposed.width, std::max(1, int(float(proposed.width) / aspect)), false};
}

}  // namespace selvane
