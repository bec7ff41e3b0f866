#pragma once

#include <string>

namespace selvane {

// The full path of the running executable (UTF-8), "" when it cannot be found.
std::string executablePath();

}  // namespace selvane
