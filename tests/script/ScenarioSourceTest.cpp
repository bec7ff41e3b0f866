/*
 * Checks loading scenarios and tag.ini from disk through CFileFactory. The fixture points the
 * default base directory at a fresh temporary directory for each test and restores the previous
 * one afterwards, so the files written with m_game are the ones the factory finds. loadScenario
 * returns false on success, fills the parser and can report the name it opened.
 */
#include <gtest/gtest.h>

#include "support/TempDir.h"
#include "files/FileFactory.h"
#include "files/NativePath.h"
#include "script/ScenarioFile.h"
#include "script/ScenarioSource.h"

namespace selvane {
namespace {

class ScenarioSource : public testing::Test {
protected:
    void SetUp() override {
        m_previous = defaultBaseDirectory();
        setDefaultBaseDirectory(m_game.str());
    }
    void TearDown() override { setDefaultBaseDirectory(m_previous); }

    test::TempDir m_game;
    CFileFactory m_factory;
    std::string m_previous;
};

TEST_F(ScenarioSource, OpensTheNameElseTheNameWithSvtAndReadsTagIni) {
    m_game.write("tag.ini", "[msg]\n0=text\n");
    m_game.write("first.svt", "msg hello\n");
    const auto tagIni = loadTagIni(m_factory, TextEncoding::Utf8);
    ASSERT_NE(tagIni, nullptr);
    CSelvaneParser parser(tagIni, TextEncoding::Utf8);
    std::string opened;
    // There is no file named just first, so first.svt is opened.
    EXPECT_FALSE(loadScenario(m_factory, "first", parser, &opened));
    EXPECT_EQ(opened, "first.svt");
    EXPECT_EQ(dumpScenario(parser), "block 0 line 1 [msg] text=\"hello\"\n");
}

TEST_F(ScenarioSource, MissingFilesFailAndMissingTagIniIsAllowed) {
    // Without tag.ini the result is null, and a parser still works with a null ini.
    EXPECT_EQ(loadTagIni(m_factory, TextEncoding::Utf8), nullptr);
    CSelvaneParser parser(nullptr, TextEncoding::Utf8);
    EXPECT_TRUE(loadScenario(m_factory, "none", parser));
}

TEST_F(ScenarioSource, CompiledFilesLoadThroughTheSameCall) {
    CSelvaneParser text(nullptr, TextEncoding::Utf8);
    text.parse("*a\n[r]@");
    // The compiled form is written under a .svt name and read back through the same call that
    // reads script text.
    m_game.write("c.svt", writeCompiledScenario(text.blocks(), text.labels()));
    CSelvaneParser loaded(nullptr, TextEncoding::Utf8);
    EXPECT_FALSE(loadScenario(m_factory, "c.svt", loaded));
    EXPECT_EQ(dumpScenario(loaded), dumpScenario(text));
}

}  // namespace
}  // namespace selvane
