#pragma once

#include <map>
#include <string>
#include <string_view>

namespace selvane {

// The game's command line as the argument map: switches ("/key value",
// "-key") map their name to their value or to "" and positional arguments map
// "0", "1", ... to their text. Quoted values ('...' or "...") keep their
// blanks. A later duplicate key replaces the earlier value. Stored in the
// configuration store as "ApplicationArguments".
std::map<std::string, std::string> parseCommandLine(std::string_view line);

}  // namespace selvane
