#pragma once

#include <string>

namespace selvane {

// The path of the main pack archive (engine encoding), set once at start-up
// and cleared when its index turns out to be unreadable. Empty: no archive.
std::string mainPackPath();
void setMainPackPath(std::string path);

}  // namespace selvane
