/*
 * Formats a broken-down local time by replacing date and time tokens in a pattern. It works on
 * whole characters of the given encoding, so token letters inside multi-byte characters are left
 * alone. findToken finds a token at a character boundary, replaceToken rewrites every occurrence,
 * and fillPair chooses between the two-digit and the plain form.
 */
#include "script/VarDates.h"

#include <cstdio>

namespace selvane {

namespace {

std::string zeroPadded(int value, int digits) {
    char buffer[16];
    // The * takes the width from digits, so (7, 2) gives "07" and (12, 4) gives "0012".
    std::snprintf(buffer, sizeof buffer, "%0*d", digits, value);
    return buffer;
}

// Where `token` starts at a character boundary, from `from`.
std::size_t findToken(std::string_view text, std::string_view token, TextEncoding encoding, std::size_t from = 0) {
    for (std::size_t pos = from; pos < text.size(); pos += characterLength(text, pos, encoding)) {
        if (text.compare(pos, token.size(), token) == 0) return pos;
    }
    return std::string_view::npos;
}

std::string replaceToken(std::string_view text, std::string_view token, std::string_view value,
                         TextEncoding encoding) {
    std::string out;
    std::size_t pos = 0;
    for (std::size_t found; (found = findToken(text, token, encoding, pos)) != std::string_view::npos;) {
        out.append(text.substr(pos, found - pos));
        out.append(value);
        // Scanning resumes after the token in the source text, so the inserted value itself is
        // never searched.
        pos = found + token.size();
    }
    out.append(text.substr(pos));
    return out;
}

// The long token (two-digit value) when it occurs, else the short one.
std::string fillPair(std::string_view text, std::string_view longToken, std::string_view shortToken, int value,
                     TextEncoding encoding) {
    if (findToken(text, longToken, encoding) != std::string_view::npos) {
        return replaceToken(text, longToken, zeroPadded(value, 2), encoding);
    }
    return replaceToken(text, shortToken, std::to_string(value), encoding);
}

}  // namespace

std::optional<std::tm> localTime(std::int64_t seconds) {
    const auto time = static_cast<std::time_t>(seconds);
    std::tm result{};
    if (!localtime_r(&time, &result)) return std::nullopt;
    return result;
}

std::string formatFileTime(std::string_view format, const std::tm& time, TextEncoding encoding) {
    std::string text(format.empty() ? std::string_view("yyyy/MM/dd hh:mm:ss") : format);
    const int year = time.tm_year + 1900;
    if (findToken(text, "yyyy", encoding) != std::string_view::npos) {
        text = replaceToken(text, "yyyy", zeroPadded(year, 4), encoding);
    } else {
        // Only the last two digits are kept, so a year ending in 07 gives "07".
        text = replaceToken(text, "yy", zeroPadded(year % 100, 2), encoding);
    }
    // Tokens are case-sensitive, so month "MM" and minute "mm" never clash; tm_mon 2 becomes "03"
    // or "3".
    text = fillPair(text, "MM", "M", time.tm_mon + 1, encoding);
    text = fillPair(text, "dd", "d", time.tm_mday, encoding);
    text = fillPair(text, "hh", "h", time.tm_hour, encoding);
    text = fillPair(text, "mm", "m", time.tm_min, encoding);
    return fillPair(text, "ss", "s", time.tm_sec, encoding);
}

}  // namespace selvane
