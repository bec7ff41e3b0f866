// The full-window movie player on arbitrary bytes: open the picture and the
// sound track, then play on a clock that moves a tenth of a second per
// update until the movie ends (or two hundred updates have passed).
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/headless/NullAudioDevice.h"
#include "sound/CSoundDevice.h"
#include "sound/CSoundPlayer.h"
#include "video/CVideo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The libraries open the movie by name: the bytes live in a memory file.
    const int fd = memfd_create("movie", 0);
    if (fd < 0) return 0;
    if (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size)) {
        close(fd);
        return 0;
    }
    std::uint32_t now = 1;
    {
        auto device = std::make_shared<selvane::CSoundDevice>(std::make_unique<selvane::CNullAudioDevice>());
        selvane::CVideo video([&now] { return now; });
        video.setSound(std::make_shared<selvane::CSoundPlayerFactory>(device));
        std::string error;
        if (!video.play("/proc/self/fd/" + std::to_string(fd), 1000, 1, error)) {
            for (int i = 0; i < 200 && video.isPlaying(); ++i) {
                device->pump(now);
                video.update();
                now += 100;
            }
        }
    }
    close(fd);
    return 0;
}
