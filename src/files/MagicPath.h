#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace selvane {

// Script-defined path aliases: a game-data name ":alias\rest" opens
// base path + "\rest". Process-wide, ordered by alias, safe from any thread.
void setMagicPath(std::string alias, std::string basePath);
std::optional<std::string> getMagicPath(std::string_view alias);
void removeMagicPath(std::string_view alias);
void clearMagicPaths();
std::map<std::string, std::string> magicPaths();

}  // namespace selvane
