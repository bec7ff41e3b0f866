#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace selvane::test {

// A fresh folder under the system's temporary folder, removed with everything
// in it when the object goes away. Tests build their fixtures inside it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::string str() const { return m_path.string(); }

    // Writes bytes to a path relative to the folder, creating its folders.
    std::filesystem::path write(std::string_view relative, std::string_view bytes) const;
    // The whole content of a file relative to the folder ("" when missing).
    std::string read(std::string_view relative) const;
    bool exists(std::string_view relative) const;

private:
    std::filesystem::path m_path;
};

// Reads a whole file ("" when it cannot be opened).
std::string readFile(const std::filesystem::path& path);

}  // namespace selvane::test
