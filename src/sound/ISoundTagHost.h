#pragma once

#include <optional>
#include <string_view>

namespace selvane {

class CScriptBlock;

// What the sound tags need from the engine around them.
class ISoundTagHost {
public:
    virtual ~ISoundTagHost() = default;
    // The tag's error (UTF-8), reported with its position.
    virtual void reportError(const CScriptBlock& block, std::string_view message) = 0;
    // Skip mode, control skip or a debug fast-forward.
    virtual bool isSkipping() = 0;
    // A debug fast-forward to a target: no sound is started meanwhile.
    virtual bool isDebugSkipping() = 0;
    // The integer value of a variable, none when it does not exist.
    virtual std::optional<int> integerVariable(std::string_view name) = 0;
    // "voice" and "/voice" enter the tag log of the current message layer
    // (which a load replays and the backlog's voice replay reads). Until the
    // message layers exist this is where they go.
    virtual void appendMessageTag(const CScriptBlock& block) = 0;
};

}  // namespace selvane
