/*
 * Creates a folder with a fresh name under the system temporary folder and removes it, with
 * everything in it, when the object is destroyed. write, read and exists each resolve their
 * relative argument against that folder. readFile backs read and turns a file that cannot be
 * opened into an empty string.
 */
#include "support/TempDir.h"

#include <atomic>
#include <fstream>
#include <random>
#include <system_error>
#include <unistd.h>

namespace selvane::test {

TempDir::TempDir() {
    static std::atomic<unsigned> counter{0};
    std::random_device entropy;
    const auto base = std::filesystem::temp_directory_path();
    // The name joins the process id, a counter shared by every TempDir in the process and a random
    // number; create_directory returns false when the name is taken, so the loop only ends once a
    // new folder exists.
    for (;;) {
        auto candidate = base / ("selvane-test-" + std::to_string(::getpid()) + "-" +
                                 std::to_string(counter++) + "-" + std::to_string(entropy() % 100000));
        std::error_code error;
        if (std::filesystem::create_directory(candidate, error)) {
            m_path = candidate;
            return;
        }
    }
}

TempDir::~TempDir() {
    std::error_code error;
    // The error_code overload keeps the destructor from throwing when the folder is already gone
    // or cannot be removed.
    std::filesystem::remove_all(m_path, error);
}

std::filesystem::path TempDir::write(std::string_view relative, std::string_view bytes) const {
    const auto target = m_path / std::filesystem::path(std::string(relative));
    // Missing parent folders are made first, so a nested name such as "a/b/c.txt" works; trunc
    // replaces any earlier content.
    std::filesystem::create_directories(target.parent_path());
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return target;
}

std::string TempDir::read(std::string_view relative) const {
    return readFile(m_path / std::filesystem::path(std::string(relative)));
}

bool TempDir::exists(std::string_view relative) const {
    return std::filesystem::exists(m_path / std::filesystem::path(std::string(relative)));
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing file and an empty file both read as "".
    if (!in) return {};
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace selvane::test
