// The audio device back-ends: SDL's (on its dummy driver, which runs the
// callback thread without a sound card) and the fallback to the headless
// device, with a log line, when no driver can be opened.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/IAudioDevice.h"

namespace selvane {
namespace {

class AudioDriverGuard {
public:
    explicit AudioDriverGuard(const char* driver) {
        if (const char* old = std::getenv("SDL_AUDIODRIVER")) m_old = old;
        setenv("SDL_AUDIODRIVER", driver, 1);
    }
    ~AudioDriverGuard() { setenv("SDL_AUDIODRIVER", m_old.c_str(), 1); }

private:
    std::string m_old = "dummy";
};

// A windowed run's device; its log lines are collected.
std::unique_ptr<IAudioDevice> openDevice(std::string& log) {
    AudioDeviceOptions options;
    options.log = [&log](std::string_view line) { log += line; };
    return createAudioDevice(options);
}

TEST(AudioDevice, SdlDeviceTakesVoicesWhileItsThreadMixes) {
    AudioDriverGuard driver("dummy");
    std::string log;
    auto device = openDevice(log);
    ASSERT_TRUE(device->isAudible()) << log;
    EXPECT_GT(device->outputRate(), 0);
    for (int round = 0; round < 50; ++round) {
        auto voice = device->createVoice(AudioFormat{22050, 16, 2}, 4096);
        ASSERT_NE(voice, nullptr);
        voice->play(true);
        device->pump(static_cast<std::uint32_t>(round + 1));
        device->lock();
        voice->setPosition(0);
        device->unlock();
        device->removeVoice(voice);
    }
    EXPECT_EQ(device->createVoice(AudioFormat{0, 16, 2}, 16), nullptr);
    EXPECT_EQ(device->createVoice(AudioFormat{8000, 24, 2}, 16), nullptr);
}

TEST(AudioDevice, NoSoundCardFallsBackToTheHeadlessDeviceWithALogLine) {
    AudioDriverGuard driver("no-such-driver");
    std::string log;
    auto device = openDevice(log);
    EXPECT_FALSE(device->isAudible());
    EXPECT_NE(log.find("sound:"), std::string::npos);

    // Headless: the cursors move with the engine clock.
    auto voice = device->createVoice(AudioFormat{44100, 16, 1}, 2 * 44100);
    voice->play(false);
    device->pump(1000);
    device->pump(1500);
    EXPECT_EQ(voice->cursorBytes(), 2u * 22050);
    device->pump(2100);
    EXPECT_FALSE(voice->isPlaying());
}

}  // namespace
}  // namespace selvane
