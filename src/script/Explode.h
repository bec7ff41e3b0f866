#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "files/TextEncoding.h"

namespace selvane {

// Splits `source` at every whole match of `delimiter`. Every byte of `escape`
// is an escape character: it is dropped and the one byte after it is taken
// literally (a delimiter or escape byte too; a line feed after it is not
// protected). Other characters are stepped over whole in `encoding`, so a
// trail byte is never taken for a delimiter or an escape. The result always
// has at least one element; an empty delimiter never matches.
std::vector<std::string> explode(std::string_view source, std::string_view delimiter, std::string_view escape,
                                 TextEncoding encoding);

}  // namespace selvane
