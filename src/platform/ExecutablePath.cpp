/*
 * Resolves Linux's /proc/self/exe link to the running binary; any read error gives "".
 */
#include "platform/ExecutablePath.h"

#include <filesystem>
#include <system_error>

namespace selvane {

std::string executablePath() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

}  // namespace selvane
