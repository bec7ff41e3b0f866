#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "config/CIni.h"
#include "files/FileFactory.h"
#include "script/CSelvaneParser.h"

namespace selvane {

// Scenario files larger than this are refused rather than read into memory.
inline constexpr std::size_t kMaximumScenarioSize = std::size_t{256} << 20;

// The whole content of a game file opened through `factory` (loose file or
// archive, whatever the factory's files read); true on failure, including a
// file beyond kMaximumScenarioSize.
bool readGameFile(CFileFactory& factory, std::string_view name, std::string& content);

// The game's line-tag settings "tag.ini", or nullptr when it has none.
std::shared_ptr<const CIni> loadTagIni(CFileFactory& factory, TextEncoding encoding);

// Opens `name`, else `name` + ".svt", and parses it (text or compiled form)
// into `parser`; `openedName` receives the name that opened. True when
// neither opens.
bool loadScenario(CFileFactory& factory, std::string_view name, CSelvaneParser& parser, std::string* openedName = nullptr);

}  // namespace selvane
