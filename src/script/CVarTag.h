#pragma once

#include <cstdint>
#include <random>
#include <string_view>

#include "files/FileFactory.h"
#include "files/TextEncoding.h"
#include "script/CScriptBlock.h"
#include "script/CSelvaneVariables.h"
#include "script/RunnerSubsystems.h"

namespace selvane {

// What the `var` tag needs from the engine core.
class IVarHost {
public:
    virtual ~IVarHost() = default;
    virtual CSelvaneVariables& variables() = 0;
    virtual TextEncoding encoding() const = 0;
    // The factory game files are opened with (file_exists, file_crc).
    virtual CFileFactory& files() = 0;
    // A level-1 script error; the message is UTF-8.
    virtual void scriptError(const CScriptBlock& block, std::string_view utf8Message) = 0;
    // The window's state (false while there is no window).
    virtual bool isFullscreen() { return false; }
    virtual bool isMinimized() { return false; }
    // The message layers (null while there are none).
    virtual IRunnerMessageLayers* messages() { return nullptr; }
    // get_sound_info into variables under `name`; true when there is no
    // sound to ask.
    virtual bool soundInfo(const std::string* /*id*/, const std::string& /*name*/) { return true; }
    // The display tree get_layer_info reads (null: no display).
    virtual IRunnerDisplay* display() { return nullptr; }
};

// The `var` tag: a plain assignment with `data`, otherwise the function named
// by `system`. Results go to the main store. Each engine owns one, and with
// it the engine's random generator.
class CVarTag {
public:
    // The generator is seeded once, with the time in seconds unless a seed is
    // given (tests).
    explicit CVarTag(IVarHost& host);
    CVarTag(IVarHost& host, std::uint32_t seed);
    // Draws from a generator the engine shares with its other users.
    CVarTag(IVarHost& host, std::mt19937& generator);

    void run(const CScriptBlock& block);

    // One draw of the engine's generator: 0 ... 65535.
    int draw() { return static_cast<int>(m_random() % 65536u); }

private:
    void random(const CScriptBlock& block, const std::string& name);
    void length(const CScriptBlock& block, const std::string& name);
    void substr(const CScriptBlock& block, const std::string& name);
    void implode(const CScriptBlock& block, const std::string& name);
    void explode(const CScriptBlock& block, const std::string& name);
    void convertEncoding(const CScriptBlock& block, const std::string& name);
    void date(const CScriptBlock& block, const std::string& name);
    void fileUpdateTime(const CScriptBlock& block, const std::string& name);
    void fileCrc(const CScriptBlock& block, const std::string& name);
    void exeParameters(const std::string& name);
    void fonts(const CScriptBlock& block, const std::string& name);
    void messageQuery(const CScriptBlock& block, const std::string& system, const std::string& name);
    void backlogQuery(const CScriptBlock& block, const std::string& system, const std::string& name);
    void layerInfo(const CScriptBlock& block, const std::string& name);
    void setArray(const std::string& name, const std::vector<std::string>& items);

    IVarHost& m_host;
    CSelvaneVariables& m_variables;
    std::mt19937 m_ownRandom;
    std::mt19937& m_random;
};

}  // namespace selvane
