#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sound/ISound.h"

namespace selvane {

class CFile;

// Builds one kind of source on an already opened file.
class ISoundLoader {
public:
    virtual ~ISoundLoader() = default;
    // Clears the list and appends the extensions handled, without the dot.
    virtual void getExtensions(std::vector<std::string>& extensions) const = 0;
    // True on failure, with `out` emptied.
    virtual bool load(std::shared_ptr<ISound>& out, std::shared_ptr<CFile> file) = 0;
};

// A loader of source type T for the listed extensions.
template <class T> class TSoundLoader : public ISoundLoader {
public:
    explicit TSoundLoader(std::vector<std::string> extensions) : m_extensions(std::move(extensions)) {}
    void getExtensions(std::vector<std::string>& extensions) const override { extensions = m_extensions; }
    bool load(std::shared_ptr<ISound>& out, std::shared_ptr<CFile> file) override {
        auto sound = std::make_shared<T>();
        if (sound->open(std::move(file))) {
            out.reset();
            return true;
        }
        out = std::move(sound);
        return false;
    }

private:
    std::vector<std::string> m_extensions;
};

}  // namespace selvane
