#include <algorithm>

#include "files/CharacterSet.h"

// The detector is deterministic and looks only at the first `limit` bytes:
//   1. a UTF-8 byte-order mark            -> Utf8
//   2. 7-bit text with an ESC $ sequence   -> Jis
//   3. valid UTF-8, including pure ASCII   -> Utf8
//   4. otherwise Shift_JIS and EUC-JP are scored: every well-formed
//      double-byte character earns a point, kana, level-1 kanji and Japanese
//      punctuation earn two, a malformed byte costs ten. A candidate without
//      malformed bytes beats one with them (text of half-width katakana only
//      is Shift_JIS); otherwise the better score wins, a tie going to
//      Shift_JIS, the engine's own legacy encoding. When both are malformed
//      and neither scores above zero the text is Unknown.
// A character cut in half by the limit is not held against any candidate, so
// moving the limit never flips the answer because of the last character.

namespace selvane {

namespace {

constexpr int kMalformed = -10;

struct Score {
    int points = 0;
    int malformed = 0;
    void add(int value) {
        points += value;
        if (value == kMalformed) ++malformed;
    }
};

struct Window {
    std::string_view bytes;
    bool cutByLimit;  // more text follows beyond `bytes`
    unsigned char at(std::size_t pos) const { return static_cast<unsigned char>(bytes[pos]); }
};

bool inRange(unsigned char byte, unsigned char low, unsigned char high) { return byte >= low && byte <= high; }

enum class Utf8Verdict { Ascii, Utf8, Invalid };

Utf8Verdict checkUtf8(const Window& window) {
    bool multiByte = false;
    const std::size_t size = window.bytes.size();
    std::size_t pos = 0;
    while (pos < size) {
        const unsigned char lead = window.at(pos);
        if (lead < 0x80) {
            ++pos;
            continue;
        }
        std::size_t length;
        unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
        if (inRange(lead, 0xC2, 0xDF)) length = 2;
        else if (inRange(lead, 0xE0, 0xEF)) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;       // overlong
            else if (lead == 0xED) high = 0x9F;  // surrogates
        } else if (inRange(lead, 0xF0, 0xF4)) {
            length = 4;
            if (lead == 0xF0) low = 0x90;
            else if (lead == 0xF4) high = 0x8F;
        } else {
            return Utf8Verdict::Invalid;
        }
        for (std::size_t i = 1; i < length; ++i) {
            if (pos + i >= size) {
                return window.cutByLimit ? Utf8Verdict::Utf8 : Utf8Verdict::Invalid;
            }
            const unsigned char trail = window.at(pos + i);
            if (i == 1 ? !inRange(trail, low, high) : !inRange(trail, 0x80, 0xBF)) return Utf8Verdict::Invalid;
        }
        multiByte = true;
        pos += length;
    }
    return multiByte ? Utf8Verdict::Utf8 : Utf8Verdict::Ascii;
}

bool hasJisEscape(std::string_view bytes) {
    if (std::any_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
        return false;
    }
    return bytes.find("\x1B$") != std::string_view::npos;
}

Score scoreShiftJis(const Window& window) {
    Score score;
    const std::size_t size = window.bytes.size();
    for (std::size_t pos = 0; pos < size;) {
        const unsigned char lead = window.at(pos);
        if (lead < 0x80 || inRange(lead, 0xA1, 0xDF)) {  // ASCII, half-width katakana
            ++pos;
            continue;
        }
        if (!inRange(lead, 0x81, 0x9F) && !inRange(lead, 0xE0, 0xFC)) {
            score.add(kMalformed);
            ++pos;
            continue;
        }
        if (pos + 1 >= size) {
            if (!window.cutByLimit) score.add(kMalformed);
            break;
        }
        const unsigned char trail = window.at(pos + 1);
        if (!inRange(trail, 0x40, 0xFC) || trail == 0x7F) {
            score.add(kMalformed);
            ++pos;
            continue;
        }
        const bool common = (lead == 0x81 && inRange(trail, 0x40, 0x5B))     // 、。・ and friends
                            || (lead == 0x82 && inRange(trail, 0x9F, 0xF1))  // hiragana
                            || (lead == 0x83 && inRange(trail, 0x40, 0x96))  // katakana
                            || inRange(lead, 0x88, 0x98);                    // level-1 kanji
        score.add(common ? 2 : 1);
        pos += 2;
    }
    return score;
}

Score scoreEucJp(const Window& window) {
    Score score;
    const std::size_t size = window.bytes.size();
    for (std::size_t pos = 0; pos < size;) {
        const unsigned char lead = window.at(pos);
        if (lead < 0x80) {
            ++pos;
            continue;
        }
        const std::size_t length = lead == 0x8F ? 3 : 2;
        if (lead != 0x8E && lead != 0x8F && !inRange(lead, 0xA1, 0xFE)) {
            score.add(kMalformed);
            ++pos;
            continue;
        }
        if (pos + length > size) {
            if (!window.cutByLimit) score.add(kMalformed);
            break;
        }
        const unsigned char trail = window.at(pos + 1);
        const bool wellFormed = lead == 0x8E ? inRange(trail, 0xA1, 0xDF)
                                             : inRange(trail, 0xA1, 0xFE) &&
                                                   (length == 2 || inRange(window.at(pos + 2), 0xA1, 0xFE));
        if (!wellFormed) {
            score.add(kMalformed);
            ++pos;
            continue;
        }
        const bool common = lead == 0xA1                                    // 、。・ and friends
                            || (lead == 0xA4 && inRange(trail, 0xA1, 0xF3))  // hiragana
                            || (lead == 0xA5 && inRange(trail, 0xA1, 0xF6))  // katakana
                            || inRange(lead, 0xB0, 0xCF);                    // level-1 kanji
        score.add(lead == 0x8E ? 0 : (common ? 2 : 1));
        pos += length;
    }
    return score;
}

}  // namespace

CharacterSet detect(std::string_view text, std::size_t limit) {
    const Window window{text.substr(0, std::min(limit, text.size())), limit < text.size()};
    if (window.bytes.starts_with("\xEF\xBB\xBF")) return CharacterSet::Utf8;
    if (hasJisEscape(window.bytes)) return CharacterSet::Jis;
    if (checkUtf8(window) != Utf8Verdict::Invalid) return CharacterSet::Utf8;
    const Score shiftJis = scoreShiftJis(window);
    const Score eucJp = scoreEucJp(window);
    if (shiftJis.malformed == 0 && eucJp.malformed > 0) return CharacterSet::ShiftJis;
    if (eucJp.malformed == 0 && shiftJis.malformed > 0) return CharacterSet::EucJp;
    if (shiftJis.malformed > 0 && shiftJis.points <= 0 && eucJp.points <= 0) return CharacterSet::Unknown;
    return eucJp.points > shiftJis.points ? CharacterSet::EucJp : CharacterSet::ShiftJis;
}

}  // namespace selvane
