/*
 * Tests conversion among Shift_JIS (code page 932, with the NEC and IBM rows), EUC-JP, ISO-2022-JP
 * and UTF-8/UTF-16. Direct helpers cover each pair, convert(text, from, to) picks a path by
 * CharacterSet, and utf8ToEngine/engineToUtf8 pick one by TextEncoding. Bad input is replaced per
 * bad unit, and the rest is kept: U+FFFD into Unicode, '?' into Shift_JIS. detect(text, limit)
 * guesses the set from at most limit leading bytes and returns Unknown when no set fits.
 */
#include <gtest/gtest.h>

#include "files/CharacterSet.h"

namespace selvane {
namespace {

// Kanji, hiragana, katakana, punctuation and an NEC special character.
const std::string kSentence = "日本語の文章です。ひらがなとカタカナ、漢字。①";

// あ is U+3042: 82 A0 in Shift_JIS and E3 81 82 in UTF-8.
TEST(CharacterSet, HiraganaARoundTripsBetweenShiftJisAndUtf8) {
    EXPECT_EQ(sjisToUtf8("\x82\xA0"), "\xE3\x81\x82");
    EXPECT_EQ(utf8ToSjis("\xE3\x81\x82"), "\x82\xA0");
    EXPECT_EQ(sjisToUtf16("\x82\xA0"), u"\u3042");
    EXPECT_EQ(utf16ToSjis(u"\u3042"), "\x82\xA0");
}

// Lead byte 0x87 is the NEC special row, where 87 40 is ① (U+2460).
TEST(CharacterSet, NecExtensionsAreCodePage932) {
    EXPECT_EQ(sjisToUtf16("\x87\x40"), u"\u2460");
    EXPECT_EQ(utf8ToSjis("①"), "\x87\x40");
    // IBM extension row (髙, FA B1 in code page 932).
    EXPECT_EQ(sjisToUtf8("\xFB\xFC"), "髙");
}

// 0x5C and 0x7E stay backslash and tilde, not yen and overline, yet 0x5C as a trail byte still
// belongs to the character before it.
TEST(CharacterSet, BackslashAndTildeStayAscii) {
    EXPECT_EQ(sjisToUtf8("a\\b~"), "a\\b~");
    EXPECT_EQ(sjisToUtf16("\\"), u"\\");
    EXPECT_EQ(convert("\x95\x5C", CharacterSet::ShiftJis, CharacterSet::Utf8), "表");
    // The output holds 表's own 0x5C trail byte and then the literal backslash.
    EXPECT_EQ(utf8ToSjis("表\\"), "\x95\x5C\x5C");
}

TEST(CharacterSet, AsciiIsUnchangedByEveryOperation) {
    std::string ascii;
    for (int c = 1; c < 0x80; ++c) {
        // ESC, SO and SI are left out because in ISO-2022-JP they switch modes instead of standing
        // for themselves.
        if (c != 0x1B && c != 0x0E && c != 0x0F) ascii += static_cast<char>(c);
    }
    // A trailing NUL checks that embedded zero bytes pass through and do not end the text.
    ascii += '\0';
    // Widening each ASCII byte gives the matching UTF-16 code unit.
    const std::u16string wide(ascii.begin(), ascii.end());
    EXPECT_EQ(sjisToUtf8(ascii), ascii);
    EXPECT_EQ(utf8ToSjis(ascii), ascii);
    EXPECT_EQ(sjisToUtf16(ascii), wide);
    EXPECT_EQ(utf8ToUtf16(ascii), wide);
    EXPECT_EQ(utf16ToSjis(wide), ascii);
    EXPECT_EQ(utf16ToUtf8(wide), ascii);
    // Every pair of the four sets, same-set pairs included, must leave ASCII alone.
    const CharacterSet sets[] = {CharacterSet::ShiftJis, CharacterSet::EucJp, CharacterSet::Jis, CharacterSet::Utf8};
    for (auto from : sets) {
        for (auto to : sets) EXPECT_EQ(convert(ascii, from, to), ascii);
    }
    for (auto encoding : {TextEncoding::ShiftJis, TextEncoding::EucJp, TextEncoding::Utf8}) {
        EXPECT_EQ(utf8ToEngine(ascii, encoding), ascii);
        EXPECT_EQ(engineToUtf8(ascii, encoding), ascii);
    }
}

TEST(CharacterSet, SentenceRoundTripsThroughEveryJapaneseSet) {
    for (auto set : {CharacterSet::ShiftJis, CharacterSet::EucJp, CharacterSet::Jis}) {
        const std::string encoded = convert(kSentence, CharacterSet::Utf8, set);
        // The inequality proves that a conversion actually took place before the round trip is
        // checked.
        EXPECT_NE(encoded, kSentence);
        EXPECT_EQ(convert(encoded, set, CharacterSet::Utf8), kSentence) << static_cast<int>(set);
    }
    const std::string sjis = convert(kSentence, CharacterSet::Utf8, CharacterSet::ShiftJis);
    // Shift_JIS to EUC-JP and back must give the same bytes without going through UTF-8 in the
    // test.
    EXPECT_EQ(convert(convert(sjis, CharacterSet::ShiftJis, CharacterSet::EucJp), CharacterSet::EucJp,
                      CharacterSet::ShiftJis),
              sjis);
}

TEST(CharacterSet, JisOutputEndsInAsciiAndUsesJisX0208ForKanji) {
    const std::string jis = convert("a漢b", CharacterSet::Utf8, CharacterSet::Jis);
    // ESC $ B switches to JIS X 0208, where 漢 is the two bytes "4A", and ESC ( B returns to ASCII
    // before the b.
    EXPECT_EQ(jis, "a\x1B$B4A\x1B(Bb");
    // Even when the text ends on a kanji, the output switches back to ASCII at the end.
    EXPECT_EQ(convert("漢", CharacterSet::Utf8, CharacterSet::Jis), "\x1B$B4A\x1B(B");
}

TEST(CharacterSet, InvalidBytesAreSubstitutedAndTheRestKept) {
    struct Case {
        std::string input;
        std::string utf8;
    } const cases[] = {
        {"a\x82 b", "a\xEF\xBF\xBD b"},                // lead byte followed by a non-trail byte
        {"\x82\xA0\xFF\x82\xA0", "あ\xEF\xBF\xBDあ"},  // undefined byte between characters
        {"abc\x82", "abc\xEF\xBF\xBD"},                // lone lead byte at the end
    };
    // A bad Shift_JIS unit becomes U+FFFD (EF BF BD), and the byte after a bad lead byte is read
    // again on its own.
    for (const auto& c : cases) EXPECT_EQ(sjisToUtf8(c.input), c.utf8);

    // Into Shift_JIS each bad unit becomes '?': here the lone FF and the cut-off sequence E3 81 at
    // the end.
    EXPECT_EQ(utf8ToSjis("a\xFF" "b\xE3\x81"), "a?b?");
    // C0 AF is an overlong form, and each of its two bytes becomes its own U+FFFD.
    EXPECT_EQ(utf8ToUtf16("a\xC0\xAF" "b"), u"a\uFFFD\uFFFDb");
    // A lone high surrogate (D800) turns into one U+FFFD.
    EXPECT_EQ(utf16ToUtf8(std::u16string(u"a") + char16_t(0xD800) + u"b"), "a\xEF\xBF\xBD" "b");
}

TEST(CharacterSet, UnmappableCharactersBecomeOneQuestionMarkEach) {
    // The emoji and the euro sign are not in code page 932, and each becomes a single '?' whatever
    // its byte length.
    EXPECT_EQ(utf8ToSjis("a😀b€c"), "a?b?c");
    // A surrogate pair counts as one character, so it gives one '?'.
    EXPECT_EQ(utf16ToSjis(u"\U0001F600x"), "?x");
    // Inside ISO-2022-JP the substitute must be written in ASCII mode.
    EXPECT_EQ(convert("漢😀", CharacterSet::Utf8, CharacterSet::Jis), "\x1B$B4A\x1B(B?");
}

TEST(CharacterSet, EngineConveniencesFollowTheEncoding) {
    // With the Utf8 engine encoding, text passes through as given.
    EXPECT_EQ(utf8ToEngine("あ", TextEncoding::Utf8), "あ");
    EXPECT_EQ(utf8ToEngine("あ", TextEncoding::ShiftJis), "\x82\xA0");
    EXPECT_EQ(utf8ToEngine("あ", TextEncoding::EucJp), "\xA4\xA2");
    EXPECT_EQ(engineToUtf8("\xA4\xA2", TextEncoding::EucJp), "あ");
    EXPECT_EQ(engineToUtf8("\x87\x40", TextEncoding::ShiftJis), "①");
}

TEST(CharacterSet, UnknownOrSameSetLeavesTextUnchanged) {
    const std::string bytes = "\x82\xA0\xFF";
    // Unknown on either side, or the same set on both, returns the bytes as given, even the
    // invalid FF.
    EXPECT_EQ(convert(bytes, CharacterSet::Unknown, CharacterSet::Utf8), bytes);
    EXPECT_EQ(convert(bytes, CharacterSet::ShiftJis, CharacterSet::Unknown), bytes);
    EXPECT_EQ(convert(bytes, CharacterSet::ShiftJis, CharacterSet::ShiftJis), bytes);
}

TEST(CharacterSet, LongTextConvertsWhole) {
    std::string text;
    // Each repeat is three hiragana (6 Shift_JIS bytes) and one bad byte ('?'), which is 7 bytes
    // in all.
    for (int i = 0; i < 20000; ++i) text += "あいう\xFF";
    const std::string sjis = utf8ToSjis(text);
    EXPECT_EQ(sjis.size(), 20000u * 7);
}

TEST(CharacterSetDetect, RecognisesEachEncodingOfTheSameSentence) {
    EXPECT_EQ(detect(kSentence, 8192), CharacterSet::Utf8);
    // A UTF-8 byte order mark before plain ASCII is enough for a UTF-8 answer.
    EXPECT_EQ(detect("\xEF\xBB\xBF" "abc", 8192), CharacterSet::Utf8);
    EXPECT_EQ(detect(convert(kSentence, CharacterSet::Utf8, CharacterSet::ShiftJis), 8192), CharacterSet::ShiftJis);
    EXPECT_EQ(detect(convert(kSentence, CharacterSet::Utf8, CharacterSet::EucJp), 8192), CharacterSet::EucJp);
    EXPECT_EQ(detect(convert(kSentence, CharacterSet::Utf8, CharacterSet::Jis), 8192), CharacterSet::Jis);
}

TEST(CharacterSetDetect, PureAsciiCountsAsUtf8) {
    EXPECT_EQ(detect("[WINDOWS]\nWIDTH=800\n", 8192), CharacterSet::Utf8);
    // Empty text also counts as UTF-8.
    EXPECT_EQ(detect("", 8192), CharacterSet::Utf8);
}

TEST(CharacterSetDetect, HalfWidthKatakanaAloneIsShiftJis) {
    // In Shift_JIS, half-width katakana are single bytes in A1–DF, so this text has no double-byte
    // characters at all.
    EXPECT_EQ(detect(utf8ToSjis("ｱｲｳｴｵ ｶﾀｶﾅ"), 8192), CharacterSet::ShiftJis);
}

TEST(CharacterSetDetect, BinaryNoiseIsUnknown) {
    // The length is given because the bytes fit none of the sets.
    EXPECT_EQ(detect(std::string("\x80\xFF\xFE\xFD\x80\xA0\xFF", 7), 8192), CharacterSet::Unknown);
}

TEST(CharacterSetDetect, CharacterCutByTheLimitDoesNotFlipTheAnswer) {
    const CharacterSet sets[] = {CharacterSet::ShiftJis, CharacterSet::EucJp, CharacterSet::Utf8};
    for (auto set : sets) {
        const std::string text = convert(kSentence, CharacterSet::Utf8, set);
        // Starting at 8, the limits fall inside multi-byte characters many times, and a character
        // cut at the end must not rule out the true set.
        for (std::size_t limit = 8; limit <= text.size(); ++limit) {
            EXPECT_EQ(detect(text, limit), set) << "set " << static_cast<int>(set) << " limit " << limit;
        }
    }
}

TEST(CharacterSetDetect, LooksNoFurtherThanTheLimit) {
    const std::string text = "plain ascii" + utf8ToSjis("日本語の文章");
    // The first 11 bytes are "plain ascii", so nothing beyond them counts.
    EXPECT_EQ(detect(text, 11), CharacterSet::Utf8);
    EXPECT_EQ(detect(text, text.size()), CharacterSet::ShiftJis);
}

}  // namespace
}  // namespace selvane
