#pragma once

#include <cstdint>

#include "input/CSelvaneInput.h"
#include "platform/DeviceState.h"

namespace selvane::test {

// An input layer over a device state that the test presses keys on, with a
// frame clock at 60 frames a second.
struct InputRig {
    DeviceState devices;
    CSelvaneInput input{devices};
    std::uint32_t now = 1000;

    void keyDown(int code) { devices.apply({.type = PlatformEventType::KeyDown, .code = code, .source = code}, 640, 480); }
    void keyUp(int code) { devices.apply({.type = PlatformEventType::KeyUp, .code = code, .source = code}, 640, 480); }
    void moveTo(int x, int y) { devices.apply({.type = PlatformEventType::MouseMove, .x = x, .y = y}, 640, 480); }
    void frame(std::uint32_t milliseconds = 16) {
        now += milliseconds;
        input.update(now);
    }
};

}  // namespace selvane::test
