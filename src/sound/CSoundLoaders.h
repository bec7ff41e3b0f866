#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "files/FileFactory.h"
#include "sound/CVorbis.h"
#include "sound/CWave.h"
#include "sound/ISoundLoader.h"

namespace selvane {

class CVorbisLoader final : public TSoundLoader<CVorbis> {
public:
    CVorbisLoader() : TSoundLoader({"ogg", "OGG"}) {}
};

class CWaveLoader final : public TSoundLoader<CWave> {
public:
    CWaveLoader() : TSoundLoader({"wav", "WAV"}) {}
};

// The chain of loaders that opens a sound by the name a script gives: the
// name as written first, by its extension and then by any loader, and then
// the name with every loader's extensions appended in order (so "bgm01"
// finds bgm01.ogg, bgm01.OGG, bgm01.wav, bgm01.WAV).
class CSoundLoaders final : public ISoundLoader {
public:
    explicit CSoundLoaders(std::shared_ptr<CFileFactory> files) : m_files(std::move(files)) {}
    // Ogg Vorbis first, then WAVE.
    static std::shared_ptr<CSoundLoaders> makeDefault(std::shared_ptr<CFileFactory> files);

    void getExtensions(std::vector<std::string>&) const override {}
    bool load(std::shared_ptr<ISound>& out, std::shared_ptr<CFile> file) override;
    // True when the pointer is empty; a loader already in the chain is not
    // added twice.
    bool addLoader(std::shared_ptr<ISoundLoader> loader);
    // False on success.
    bool loadByName(std::shared_ptr<ISound>& out, std::string_view name);

private:
    std::shared_ptr<CFileFactory> m_files;
    std::vector<std::shared_ptr<ISoundLoader>> m_loaders;
};

}  // namespace selvane
