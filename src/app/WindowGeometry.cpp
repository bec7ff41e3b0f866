/*
 * Works out window sizes that keep a game's aspect ratio. shrinkToDesktop fits a client area
 * inside the desktop minus the frame. keepAspect corrects a user's resize, and the caller must
 * pass its heightDriven result back in as lastHeightDriven on the next resize.
 */
#include "app/WindowGeometry.h"

#include <algorithm>
#include <cmath>

namespace selvane {

PlatformRect shrinkToDesktop(int width, int height, PlatformSize desktop, PlatformSize frameExtras) {
    const int available = desktop.width - frameExtras.width;
    const int availableHeight = desktop.height - frameExtras.height;
    const double aspect = double(width) / double(height);
    // For example, 800x600 on 1920x1080 with no frame: 1.778 > 1.333, so width =
    // floor(1080·1.3333+0.5) = 1440, x = 240, giving {240,0,1440,1080}.
    if (double(available) / double(availableHeight) > aspect) {
        const int newWidth = int(std::floor(availableHeight * aspect + 0.5));
        return {(desktop.width - newWidth) / 2, 0, newWidth, availableHeight};
    }
    const int newHeight = int(std::floor(available / aspect + 0.5));
    return {0, (desktop.height - newHeight) / 2, available, newHeight};
}

AspectResize keepAspect(PlatformSize previous, PlatformSize proposed, float aspect, bool lastHeightDriven) {
    // Example: previous 1200x900, proposed 1200x1000, last drive by width. The width did not
    // change, so height drives and the width becomes int(1000·1.3333334+0.001) = 1333.
    const bool heightDriven = lastHeightDriven ? proposed.height != previous.height : proposed.width == previous.width;
    // Truncated, with a little tolerance: the ratio is a float, and 900 / (4/3)
    // must give 675, not 674.99997 -> 674.
    constexpr double kTolerance = 1e-3;
    if (heightDriven) return {std::max(1, int(proposed.height * double(aspect) + kTolerance)), proposed.height, true};
    return {proposed.width, std::max(1, int(proposed.width / double(aspect) + kTolerance)), false};
}

}  // namespace selvane
