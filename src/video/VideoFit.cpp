/*
 * Fits a video into an area by its own aspect: e.g. 640 × 480 (1.33) in 1920 × 1080 (1.78) takes
 * the full height, width 1080 × 1.33 = 1440, left (1920 − 1440) / 2 = 240, right 1680.
 */
#include "video/VideoFit.h"

namespace selvane {

VideoRect fitVideo(int videoWidth, int videoHeight, int areaWidth, int areaHeight) {
    if (videoWidth <= 0 || videoHeight <= 0 || areaWidth <= 0 || areaHeight <= 0) return {};
    const double aspect = double(videoWidth) / videoHeight;
    VideoRect rect{0, 0, areaWidth, areaHeight};
    if (aspect >= double(areaWidth) / areaHeight) {
        // The cast truncates, so the fitted side can be a pixel short.
        const int height = static_cast<int>(areaWidth / aspect);
        rect.top = (areaHeight - height) / 2;
        rect.bottom = rect.top + height;
    } else {
        const int width = static_cast<int>(areaHeight * aspect);
        rect.left = (areaWidth - width) / 2;
        rect.right = rect.left + width;
    }
    return rect;
}

}  // namespace selvane
