#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <system_error>

namespace selvane::fuzz {

// A game folder of this process for the whole-engine fuzz targets, with the
// given files, removed with everything in it when the process ends (libFuzzer
// and the replay driver both leave through exit).
class GameFolder {
public:
    GameFolder(const std::string& target, const std::map<std::string, std::string>& files)
        : m_path(std::filesystem::temp_directory_path() / ("selvane-fuzz-" + target + "-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(m_path);
        for (const auto& [name, text] : files) std::ofstream(m_path / name, std::ios::binary) << text;
    }
    ~GameFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    GameFolder(const GameFolder&) = delete;
    GameFolder& operator=(const GameFolder&) = delete;
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

}  // namespace selvane::fuzz
