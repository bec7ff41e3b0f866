#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace selvane::iconv_detail {

// Decodes bytes in the iconv character set `code` to UTF-32 code points. An
// invalid or truncated sequence becomes U+FFFD and decoding resumes
// `invalidStep` bytes further on (1 for byte-oriented sets, 2 for UTF-16), so
// a damaged byte never takes the rest of the text with it.
std::u32string decode(std::string_view bytes, const char* code, std::size_t invalidStep);

// Encodes code points in `code`; a character the set cannot hold becomes
// `substitute` (bytes already in the target set).
std::string encode(std::u32string_view text, const char* code, std::string_view substitute);

}  // namespace selvane::iconv_detail
