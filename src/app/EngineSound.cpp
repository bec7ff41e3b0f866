/*
 * Links the sound subsystem to the engine. EngineSoundHost answers the sound tags' questions, and
 * until connectEngineSound sets its engine it drops reports, reports no skipping and finds no
 * variables. makeEngineSound makes the host, a sound device built through a factory lambda, and
 * the CSelvaneSound that uses both. connectEngineSound registers each sound handler as an engine
 * tag. recordVoiceTagsIn routes voice tags to a page record, and backlogVoicePlayer replays a
 * voice tag through seplay.
 */
#include "app/EngineSound.h"

#include <cstdio>
#include <string>

#include "display/CTweenRegistry.h"
#include "files/CSelvanePackFile.h"
#include "platform/IAudioDevice.h"
#include "save/game/SafeNames.h"
#include "script/CSelvane.h"
#include "sound/CSelvaneSound.h"
#include "text/ITextTagHost.h"

namespace selvane {

// The engine as the sound tags see it; the engine is set by
// connectEngineSound.
struct EngineSoundHost final : ISoundTagHost {
    // Null until connectEngineSound runs.
    CSelvane* engine = nullptr;
    // Where voice and /voice go: the current message layer's page record.
    std::function<void(const CScriptBlock& block)> messageTag;

    void reportError(const CScriptBlock& block, std::string_view message) override {
        if (engine) engine->scriptError(1, block, message);
    }
    bool isSkipping() override { return engine && engine->isSkipping(); }
    bool isDebugSkipping() override { return engine && engine->isDebugSkipping(); }
    std::optional<int> integerVariable(std::string_view name) override {
        if (!engine) return std::nullopt;
        const CVariant* value = engine->variables().find(name);
        if (!value) return std::nullopt;
        // A missing variable gives nullopt, so callers can tell unset from zero.
        return value->toInt();
    }
    void appendMessageTag(const CScriptBlock& block) override {
        // With no recorder set, voice tags are not recorded.
        if (messageTag) messageTag(block);
    }
};

EngineSound makeEngineSound(bool headless) {
    EngineSound sound;
    sound.host = std::make_shared<EngineSoundHost>();
    // The device calls this factory to make the audio device, passing the headless flag in its
    // options.
    auto device = std::make_shared<CSoundDevice>([headless] {
        AudioDeviceOptions options;
        options.headless = headless;
        options.log = [](std::string_view line) {
            // %.*s prints the string_view by its length, since the view need not end in a null.
            std::fprintf(stderr, "selvane: %.*s\n", static_cast<int>(line.size()), line.data());
        };
        return createAudioDevice(options);
    });
    sound.device = device;
    sound.sound = std::make_shared<CSelvaneSound>(device, std::make_shared<CSelvanePackFileFactory>(),
                                                  CTweenRegistry::instance(), *sound.host);
    return sound;
}

void connectEngineSound(EngineSound& sound, CSelvane& engine) {
    sound.host->engine = &engine;
    for (const auto& [name, handler] : CSelvaneSound::handlers()) {
        // Tags hold the sound weakly and do nothing once it is gone.
        std::weak_ptr<CSelvaneSound> target = sound.sound;
        engine.registerTag(std::string(name), [target, handler = handler](const CScriptBlock& block, bool replay) {
            if (auto self = target.lock()) self->runTag(handler, block, replay);
        });
    }
}

void recordVoiceTagsIn(EngineSound& sound, std::function<void(const CScriptBlock& block)> record) {
    sound.host->messageTag = std::move(record);
}

std::function<void(const TextTag& voice)> backlogVoicePlayer(EngineSound& sound) {
    return [target = std::weak_ptr<CSelvaneSound>(sound.sound)](const TextTag& voice) {
        auto self = target.lock();
        const auto file = voice.attributes.find("file");
        // Gives up when the sound is gone, the tag has no file, or the file name is not a relative
        // name inside the game folder.
        if (!self || file == voice.attributes.end() || !isRelativeInsideName(file->second)) return;
        CScriptBlock block("seplay", {}, 0);
        for (const auto& [name, value] : voice.attributes) block.set(name, value);
        // The voice's attributes are replayed as a seplay block, with replay false.
        self->seplay(block, false);
    };
}

}  // namespace selvane
