#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "files/TextEncoding.h"

namespace selvane {

// `seconds` since 1970 in local time; nothing when the C library cannot
// break it down.
std::optional<std::tm> localTime(std::int64_t seconds);

// Fills "yyyy"/"yy", "MM"/"M", "dd"/"d", "hh"/"h", "mm"/"m", "ss"/"s" in
// that order: the long token when it occurs, else the short one; every
// occurrence of the chosen token, whole characters only. An empty format is
// "yyyy/MM/dd hh:mm:ss".
std::string formatFileTime(std::string_view format, const std::tm& time, TextEncoding encoding);

}  // namespace selvane
