/*
 * Tests how CFileName splits a path into directory, base name and extension at its separator,
 * reading the path in its text encoding so that a Shift_JIS trail byte of 0x5C is not taken for a
 * backslash. It also tests CUrl, which splits at '/', as well as breaking an address into scheme,
 * host, port text and request target.
 */
#include <gtest/gtest.h>

#include "files/FileName.h"

namespace selvane {
namespace {

// One path, with the encoding to read it in and the five parts it must yield.
struct SplitCase {
    std::string path;
    TextEncoding encoding;
    std::string directory, directoryWithSeparator, baseName, extension, withoutExtension;
};

TEST(CFileName, SplitsPathsIntoFolderBaseAndExtension) {
    // The split is at the last separator, and the extension follows the last dot after it: dots in
    // folder names are ignored, and ".hidden" has an empty base and the extension "hidden".
    const SplitCase cases[] = {
        {"a\\b.c.d", TextEncoding::Utf8, "a", "a\\", "b.c", "d", "a\\b.c"},
        {"name", TextEncoding::Utf8, "", "", "name", "", "name"},
        {"dir.x\\name", TextEncoding::Utf8, "dir.x", "dir.x\\", "name", "", "dir.x\\name"},
        {"a\\b\\.hidden", TextEncoding::Utf8, "a\\b", "a\\b\\", "", "hidden", "a\\b\\"},
        {"a\\", TextEncoding::Utf8, "a", "a\\", "", "", "a\\"},
        // 表.txt and dir\ソ in Shift_JIS: both characters end in the byte 0x5C.
        {"\x95\x5C.txt", TextEncoding::ShiftJis, "", "", "\x95\x5C", "txt", "\x95\x5C"},
        {"dir\\\x83\x5C", TextEncoding::ShiftJis, "dir", "dir\\", "\x83\x5C", "", "dir\\\x83\x5C"},
        {"\x95\x5C\\\x95\x5C.png", TextEncoding::ShiftJis, "\x95\x5C", "\x95\x5C\\", "\x95\x5C", "png",
         "\x95\x5C\\\x95\x5C"},
        // The same bytes read as UTF-8 are not one character, so 0x5C splits.
        {"\x95\x5C.txt", TextEncoding::Utf8, "\x95", "\x95\\", "", "txt", "\x95\\"},
    };
    for (const auto& c : cases) {
        // The encoding is passed explicitly here, so the global setting plays no part.
        const CFileName name(c.path, '\\', c.encoding);
        SCOPED_TRACE(c.path);
        EXPECT_EQ(name.getDirectory(), c.directory);
        EXPECT_EQ(name.getDirectoryWithSeparator(), c.directoryWithSeparator);
        EXPECT_EQ(name.getBaseName(), c.baseName);
        EXPECT_EQ(name.getExtension(), c.extension);
        EXPECT_EQ(name.getPathWithoutExtension(), c.withoutExtension);
    }
}

TEST(CFileName, TakesTheEncodingCurrentAtConstruction) {
    const TextEncoding saved = textEncoding();
    setTextEncoding(TextEncoding::ShiftJis);
    // Without an encoding argument, the one current at construction is stored, so restoring the
    // global setting afterwards does not change it.
    const CFileName name("\x95\x5C.txt");
    setTextEncoding(saved);
    EXPECT_EQ(name.getEncoding(), TextEncoding::ShiftJis);
    // An empty directory shows that 95 5C was read as one Shift_JIS character.
    EXPECT_EQ(name.getDirectory(), "");
}

TEST(CFileName, SplitsAtTheSeparatorItWasGiven) {
    const CFileName name("save/slot.1.dat", '/', TextEncoding::Utf8);
    EXPECT_EQ(name.getDirectory(), "save");
    EXPECT_EQ(name.getBaseName(), "slot.1");
    // With '\\' as the separator, '/' is no split point, so there is no directory.
    EXPECT_EQ(CFileName("save/slot.dat", '\\', TextEncoding::Utf8).getDirectory(), "");
}

TEST(CUrl, SplitsWebAddressesAtSlashes) {
    const CUrl url("http://example.com/api/score.json");
    EXPECT_EQ(url.getDirectory(), "http://example.com/api");
    EXPECT_EQ(url.getBaseName(), "score");
    EXPECT_EQ(url.getExtension(), "json");
}

TEST(CUrl, SplitsIntoSchemeHostPortAndTarget) {
    struct Case {
        const char* url;
        const char* scheme;
        const char* host;
        const char* port;
        const char* target;
        bool bracketed;
    };
    // With no path, the target is "/"; a query or fragment right after the host gets a leading
    // "/"; IPv6 hosts come back without brackets but are flagged; and the port text has no colon.
    const Case cases[] = {
        {"http://example.com", "http://", "example.com", "", "/", false},
        {"http://example.com:8080/a/b.cgi?x=1&y=2#top", "http://", "example.com", "8080", "/a/b.cgi?x=1&y=2#top", false},
        {"http://[::1]:8080/a?q#f", "http://", "::1", "8080", "/a?q#f", true},
        {"https://[fe80::1]/", "https://", "fe80::1", "", "/", true},
        {"example.com/news.txt", "", "example.com", "", "/news.txt", false},
        {"http://host?only=query", "http://", "host", "", "/?only=query", false},
        {"http://host#frag", "http://", "host", "", "/#frag", false},
        {"http://", "http://", "", "", "/", false},
    };
    for (const Case& c : cases) {
        const CUrl url(c.url);
        EXPECT_EQ(url.getScheme(), c.scheme) << c.url;
        EXPECT_EQ(url.getHost(), c.host) << c.url;
        EXPECT_EQ(url.getPortText(), c.port) << c.url;
        EXPECT_EQ(url.getTarget(), c.target) << c.url;
        EXPECT_EQ(url.isBracketedHost(), c.bracketed) << c.url;
    }
}

}  // namespace
}  // namespace selvane
