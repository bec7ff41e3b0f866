/*
 * Tests the engine's start-up path and the helpers it rests on. startUp reads system.ini, either
 * loose or from a pack archive and its patches, and picks the text encoding. It fills the dynamic
 * variable store with paths and arguments, and creates or only names the save folder. Because
 * startUp changes process-wide state (the variable store, the encoding, the base directory and the
 * main pack path), the Startup fixture resets all of these around each test. Further tests cover
 * anchorPaths, locateGame, saveFolderPath and SingleInstanceLock directly, plus one full
 * runProcess with relative option paths.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/GameLocation.h"
#include "app/Process.h"
#include "app/RuntimeOptions.h"
#include "app/SaveFolder.h"
#include "app/StartupErrors.h"
#include "config/CDynamicVariables.h"
#include "files/CPackFile.h"
#include "files/CSelvanePackFile.h"
#include "files/MainPackPath.h"
#include "files/PackWriter.h"
#include "files/NativePath.h"
#include "platform/SingleInstance.h"
#include "platform/SpecialFolders.h"
#include "support/TempDir.h"

namespace selvane {
namespace {

namespace fs = std::filesystem;

class Startup : public ::testing::Test {
protected:
    // Starts each test from an empty store and UTF-8, so a Shift_JIS game or variables from an
    // earlier test cannot leak in; the base directory is kept so TearDown can put it back.
    void SetUp() override {
        CDynamicVariables::release();
        setTextEncoding(TextEncoding::Utf8);
        m_savedBase = defaultBaseDirectory();
    }
    void TearDown() override {
        CDynamicVariables::release();
        setTextEncoding(TextEncoding::Utf8);
        setDefaultBaseDirectory(m_savedBase);
        // start() may record a root.pfs it found as the main pack, so this is cleared before the
        // next test.
        setMainPackPath("");
    }

    // The application path names no real file, so tests can compare it verbatim against
    // ApplicationPath.
    StartupOutcome start(const std::string& game, std::vector<std::string> arguments = {}) {
        RuntimeOptions options;
        options.gamePath = game;
        options.gameArguments = std::move(arguments);
        return startUp(options, "/nonexistent/selvane", m_lock);
    }
    CDynamicVariables& store() { return CDynamicVariables::instance(); }

    test::TempDir m_dir;
    // One lock object serves every start() call in a test, including the three calls in
    // ScreenSaverModes.
    SingleInstanceLock m_lock;
    std::string m_savedBase;
};

TEST_F(Startup, ReadsSystemIniAndSettlesPathsAndSaveFolder) {
    // The upper-case file name is still found. SAVEPATH keeps its backslash in SaveDataPath, yet
    // the folder made on disk is save/slot.
    m_dir.write("game/SYSTEM.INI", "[WINDOWS]\nWIDTH=1280\nHEIGHT=720\nCHARSET=UTF-8\nSAVEPATH=save\\slot\n");
    const std::string game = m_dir.str() + "/game";
    // An argument with a leading dash becomes a key without the dash, and the next argument
    // becomes its value: fsr -> "two words".
    const StartupOutcome outcome = start(game, {"-fsr", "two words"});
    ASSERT_TRUE(outcome.proceed);
    EXPECT_EQ(store().getInt("ini.Width"), 1280);
    EXPECT_EQ(store().getInt("ini.Height"), 720);
    EXPECT_EQ(textEncoding(), TextEncoding::Utf8);
    EXPECT_EQ(store().getString("GameDataPath"), game);
    EXPECT_EQ(store().getString("ApplicationPath"), "/nonexistent/selvane");
    EXPECT_EQ(store().getString("SaveDataPath"), game + "/save\\slot");
    EXPECT_TRUE(fs::is_directory(game + "/save/slot"));
    EXPECT_FALSE(fs::exists(game + "/save/slot/dummy"));
    const auto arguments = store().getMap("ApplicationArguments");
    EXPECT_EQ(arguments.at("fsr"), "two words");
}

TEST_F(Startup, NoSaveKeepsTheSaveFolderUncreatedButNamed) {
    // With NO_SAVE set, the save path is still worked out but no folder is created for it.
    m_dir.write("game/system.ini", "[WINDOWS]\nSAVEPATH=saves\nNO_SAVE=1\n");
    ASSERT_TRUE(start(m_dir.str() + "/game").proceed);
    EXPECT_EQ(store().getString("SaveDataPath"), m_dir.str() + "/game/saves");
    EXPECT_FALSE(fs::exists(m_dir.path() / "game/saves"));
}

TEST_F(Startup, ShiftJisGameKeepsItsPathsInShiftJis) {
    // A folder named 表 (UTF-8 on disk) in a Shift_JIS game is "\x95\x5C" inside.
    m_dir.write("表/system.ini", "[WINDOWS]\nSAVEPATH=\x83\x5A\x81\x5B\x83\x75\n");  // セーブ
    ASSERT_TRUE(start(m_dir.str() + "/表").proceed);
    // No CHARSET line is given, so the game runs as Shift_JIS. The store then holds converted
    // paths while the folders on disk keep their UTF-8 names.
    EXPECT_EQ(textEncoding(), TextEncoding::ShiftJis);
    EXPECT_EQ(store().getString("GameDataPath"), m_dir.str() + "/\x95\x5C");
    EXPECT_EQ(store().getString("SaveDataPath"), m_dir.str() + "/\x95\x5C/\x83\x5A\x81\x5B\x83\x75");
    EXPECT_TRUE(fs::is_directory(m_dir.path() / "表/セーブ"));
}

// é has no Shift_JIS form: the engine's own strings lose it, the files the
// game reaches through them must not.
TEST_F(Startup, AFolderNameOutsideTheGamesEncodingStillBootsAndSavesInPlace) {
    const fs::path game = m_dir.path() / "josé" / "game";
    fs::create_directories(game);
    std::string error;
    FILE* out = std::fopen((game / "root.pfs").c_str(), "wb");
    // Here system.ini exists only inside the archive. writePackArchive returns false on success.
    ASSERT_FALSE(writePackArchive(out, 0, {{"system.ini", "[WINDOWS]\nSAVEPATH=save\\slot\n", ""},
                                           {"main.svt", "*start\n", ""}}, 0, error)) << error;
    std::fclose(out);
    ASSERT_TRUE(start(game.string()).proceed);
    EXPECT_EQ(textEncoding(), TextEncoding::ShiftJis);
    CSelvanePackFile file;
    // open follows the same convention: false means the file was found.
    EXPECT_FALSE(file.open("main.svt")) << "the main archive is reachable";
    EXPECT_NE(bootDiagnosticText().find("root.pfs <OK>"), std::string::npos) << bootDiagnosticText();
    EXPECT_TRUE(fs::is_directory(game / "save" / "slot"));
    // Every path under the temp folder is walked; none may contain '?', so nothing was created
    // from the engine-side name that lost é.
    for (const auto& item : fs::recursive_directory_iterator(m_dir.path()))
        EXPECT_EQ(item.path().string().find('?'), std::string::npos) << item.path();
    CPackFile::clearCaches();
}

TEST_F(Startup, SystemIniInsideTheArchiveAndItsPatchIsRead) {
    // The same check runs for each of three archive format versions passed to writePackArchive.
    for (int version : {0, 5, 9}) {
        // Clearing the pack caches keeps archive contents read by an earlier start from being
        // reused.
        CPackFile::clearCaches();
        test::TempDir dir;
        std::string error;
        FILE* out = std::fopen((dir.str() + "/root.pfs").c_str(), "wb");
        ASSERT_FALSE(writePackArchive(out, version, {{"system.ini", "[WINDOWS]\nWIDTH=1024\nCHARSET=UTF-8\n", ""}}, 0, error))
            << error;
        std::fclose(out);
        out = std::fopen((dir.str() + "/root.pfs.002").c_str(), "wb");
        ASSERT_FALSE(writePackArchive(out, version, {{"system.ini", "[WINDOWS]\nWIDTH=1152\nCHARSET=UTF-8\n", ""}}, 0, error))
            << error;
        std::fclose(out);
        ASSERT_TRUE(start(dir.str()).proceed);
        EXPECT_EQ(mainPackPath(), dir.str() + "/root.pfs");
        // The patch root.pfs.002 overrides the base archive's WIDTH: 1152 rather than 1024.
        EXPECT_EQ(store().getInt("ini.Width"), 1152) << version;
        // A loose file wins over the archives.
        dir.write("System.ini", "[WINDOWS]\nWIDTH=640\n");
        CPackFile::clearCaches();
        ASSERT_TRUE(start(dir.str()).proceed);
        EXPECT_EQ(store().getInt("ini.Width"), 640) << version;
    }
    CPackFile::clearCaches();
}

TEST_F(Startup, BadPackKeyEndsWithAnError) {
    RuntimeOptions options;
    options.gamePath = m_dir.str();
    options.packKeyHex = "1234";
    const StartupOutcome outcome = startUp(options, "/nonexistent/selvane", m_lock);
    // The hex key "1234" is refused: the outcome stops start-up with exit code 2.
    EXPECT_FALSE(outcome.proceed);
    EXPECT_EQ(outcome.exitCode, 2);
}

TEST_F(Startup, OversizedSystemIniIsRefusedAndTheDefaultsApply) {
    std::string huge = "[WINDOWS]\nWIDTH=1024\n";
    // One byte over 16 MiB. Padding with ';' keeps the text a valid ini of comments, so only the
    // size can cause the refusal, and WIDTH falls back to the default 800.
    huge.resize((16u << 20) + 1, ';');
    m_dir.write("big/system.ini", huge);
    ASSERT_TRUE(start(m_dir.str() + "/big").proceed);
    EXPECT_EQ(store().getInt("ini.Width"), 800);
}

TEST_F(Startup, MissingSystemIniGivesDefaults) {
    fs::create_directory(m_dir.path() / "empty");
    ASSERT_TRUE(start(m_dir.str() + "/empty").proceed);
    EXPECT_EQ(store().getInt("ini.Width"), 800);
    // Without a SAVEPATH, saves go into the game folder itself.
    EXPECT_EQ(store().getString("SaveDataPath"), m_dir.str() + "/empty");
}

TEST_F(Startup, MissingGameEndsWithAnError) {
    const StartupOutcome outcome = start(m_dir.str() + "/nowhere");
    EXPECT_FALSE(outcome.proceed);
    EXPECT_NE(outcome.exitCode, 0);
}

TEST_F(Startup, ScreenSaverModes) {
    m_dir.write("ss/system.ini", "[WINDOWS]\nSCREEN_SAVER=1\nSCREEN_SAVER_TITLE=no settings\n");
    const std::string game = m_dir.str() + "/ss";
    EXPECT_FALSE(start(game, {"/p", "1234"}).proceed);  // preview: end at once
    EXPECT_FALSE(start(game, {"/c"}).proceed);          // settings: message, then end
    EXPECT_TRUE(start(game, {"/S"}).proceed);           // run
}

TEST_F(Startup, BootDiagnosticListsPackPatchesAndPaths) {
    // The one-byte pack still reports <OK>, so the diagnostic checks presence, not contents. Patch
    // numbers appear without leading zeros and in ascending order: "1 12".
    m_dir.write("g/root.pfs", "x");
    m_dir.write("g/root.pfs.001", "x");
    m_dir.write("g/root.pfs.012", "x");
    m_dir.write("g/system.ini", "[WINDOWS]\nCHARSET=UTF-8\nBOOT=start.svt\n");
    const std::string game = m_dir.str() + "/g";
    ASSERT_TRUE(start(game).proceed);
    EXPECT_EQ(bootDiagnosticText(),
              "起動スクリプトの読み込みに失敗しました。\n\nパックファイルパス: " + game + "/root.pfs <OK>" +
                  "\nパッチファイル状況: 1 12 " + "\nホームディレクトリ: " + game + "\nセーブディレクトリ: " + game +
                  "\n起動スクリプトパス: start.svt\n");
}

// Output files named relative to where the user started the engine land
// there, never in the game folder the start-up moves into.
TEST_F(Startup, RelativeOptionPathsResolveAgainstTheStartingFolder) {
    const std::string iniText = "[WINDOWS]\nCHARSET=UTF-8\n";
    m_dir.write("game/system.ini", iniText);
    m_dir.write("game/main.svt", "[var name=done data=1][exit]\n");
    m_dir.write("here/input.txt", "0 move 1 1\n");
    // Earlier start-ups may have left the process in a folder removed since.
    std::error_code gone;
    // current_path throws without an error_code and fails if the folder is gone; the temp folder
    // gives a valid place to return to.
    fs::path before = fs::current_path(gone);
    if (gone) before = fs::temp_directory_path();
    fs::current_path(m_dir.path() / "here");
    // The vars dump is named system.ini on purpose: if it landed in the game folder it would
    // overwrite the game's ini, which the test checks is unchanged.
    const int status = runProcess({"--game=../game", "--headless", "--fixed-step", "--frames=5",
                                   "--input=input.txt", "--dump-vars=system.ini", "--log=run.log",
                                   "--windows-version=6.1"});
    fs::current_path(before);
    // --windows-version set a process-wide value; it is reset so later tests see 10.0.
    setWindowsVersion(10, 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(m_dir.read("game/system.ini"), iniText);
    const std::string dump = m_dir.read("here/system.ini");
    EXPECT_NE(dump.find("\"done\": \"1\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("\"s.windowsversion\": \"6.1\""), std::string::npos) << dump;
    EXPECT_TRUE(m_dir.exists("here/run.log"));
    EXPECT_FALSE(m_dir.exists("game/run.log"));
}

TEST(RuntimeOptions, AnchorPathsLeavesAbsolutePathsAndDashesAlone) {
    RuntimeOptions options;
    options.gamePath = ".";
    options.saveDirectory = "saves";
    options.dumpVarsPath = "-";
    options.logPath = "-";
    options.inputFile = "/abs/input.txt";
    options.screenshotPath = "shots/../last.png";
    // "." becomes the base itself and "shots/../last.png" is normalised. "-" and absolute paths
    // stay as given.
    anchorPaths(options, "/home/player");
    EXPECT_EQ(options.gamePath, "/home/player");
    EXPECT_EQ(options.saveDirectory, "/home/player/saves");
    EXPECT_EQ(options.dumpVarsPath, "-");
    EXPECT_EQ(options.logPath, "-");
    EXPECT_EQ(options.screenshotPath, "/home/player/last.png");
    EXPECT_EQ(options.inputFile, "/abs/input.txt");
}

TEST(GameLocation, MainPackFollowsTheSearchOrder) {
    const struct {
        std::vector<const char*> files;
        std::string mainPack;
        std::string application;
    } cases[] = {
        {{"game.exe", "game.pfs", "root.pfs"}, "game.pfs", "game.exe"},
        {{"game.exe", "Root.PFS"}, "Root.PFS", "game.exe"},
        {{"a.exe", "b.exe", "B.pfs"}, "B.pfs", "b.exe"},
        {{"a.exe", "b.exe"}, "a.exe", "a.exe"},
        {{"root.pfs"}, "root.pfs", ""},
        {{}, "", ""},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        for (const char* name : c.files) dir.write(name, "x");
        const GameLocation location = locateGame(dir.str(), "/opt/selvane/selvane");
        // An empty field in a case means the expected value falls back: application to the engine
        // path, main pack to the application path.
        const std::string application = c.application.empty() ? "/opt/selvane/selvane" : dir.str() + "/" + c.application;
        const std::string pack = c.mainPack.empty() ? application : dir.str() + "/" + c.mainPack;
        EXPECT_EQ(location.gameFolder, dir.str());
        EXPECT_EQ(location.applicationPath, application) << c.files.size();
        EXPECT_EQ(location.mainPackPath, pack) << c.files.size();
    }
}

TEST(GameLocation, ExecutableCarryingTheArchiveIsTheApplication) {
    test::TempDir dir;
    dir.write("a.exe", "MZ");
    dir.write("b.exe", "MZ");
    // The predicate marks b.exe as carrying an archive, so it is chosen over a.exe even though
    // a.exe sorts first.
    const auto carries = [&](const std::string& path) { return path == dir.str() + "/b.exe"; };
    const GameLocation location = locateGame(dir.str(), "/opt/selvane", carries);
    EXPECT_EQ(location.applicationPath, dir.str() + "/b.exe");
    EXPECT_EQ(location.mainPackPath, dir.str() + "/b.exe");
}

TEST(GameLocation, NamedArchiveOrExecutableIsTheMainPack) {
    test::TempDir dir;
    dir.write("data.pfs", "x");
    dir.write("game.exe", "MZ");
    // Naming a file directly makes it the main pack; its folder becomes the game folder, and the
    // executable beside it is the application.
    GameLocation location = locateGame(dir.str() + "/data.pfs", "/opt/selvane");
    EXPECT_EQ(location.mainPackPath, dir.str() + "/data.pfs");
    EXPECT_EQ(location.applicationPath, dir.str() + "/game.exe");
    location = locateGame(dir.str() + "/game.exe", "/opt/selvane");
    EXPECT_EQ(location.mainPackPath, dir.str() + "/game.exe");
    EXPECT_EQ(location.gameFolder, dir.str());
}

TEST(SaveFolder, RulesForEverySetting) {
    test::TempDir dir;
    // HOME may be unset, in which case the documents case below is skipped.
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    SaveFolderSettings settings;
    settings.gameFolder = settings.nativeGameFolder = dir.str();

    EXPECT_EQ(saveFolderPath(settings, TextEncoding::Utf8), dir.str());
    settings.savePath = "save";
    EXPECT_EQ(saveFolderPath(settings, TextEncoding::Utf8), dir.str() + "/save");
    settings.savePathCsidl = 0x05;  // documents
    if (!home.empty()) {
        EXPECT_EQ(saveFolderPath(settings, TextEncoding::Utf8), home + "/save");
    }
    // An unknown folder id falls back to the game folder plus SAVEPATH.
    settings.savePathCsidl = 0x7777;  // unknown: the game folder, never the root
    EXPECT_EQ(saveFolderPath(settings, TextEncoding::Utf8), dir.str() + "/save");
    // An override folder wins over every other setting.
    settings.overrideFolder = "/elsewhere";
    EXPECT_EQ(saveFolderPath(settings, TextEncoding::Utf8), "/elsewhere");
}

TEST(SaveFolder, UnwritableGameFolderSavesInTheUserDataFolder) {
    SaveFolderSettings settings;
    settings.gameFolder = settings.nativeGameFolder = "/usr/share/games/ro";
    settings.gameFolderWritable = false;
    const std::string first = saveFolderPath(settings, TextEncoding::Utf8);
    // The save folder lives under a selvane folder in the user data folder, named after the game
    // folder's last part plus a suffix.
    EXPECT_NE(first.find("/selvane/ro-"), std::string::npos) << first;
    // Another folder of the same name gets a save folder of its own.
    settings.gameFolder = settings.nativeGameFolder = "/opt/ro";
    EXPECT_NE(saveFolderPath(settings, TextEncoding::Utf8), first);
}

TEST(SingleInstance, SecondProcessIsRefusedWhileTheFirstRuns) {
    // The pid in the name keeps parallel test runs from sharing a lock. The spaces check that
    // lockFilePath produces a name without them.
    const std::string name = "selvane test " + std::to_string(::getpid());
    auto first = std::make_unique<SingleInstanceLock>();
    ASSERT_FALSE(first->anotherInstanceRuns(name));
    EXPECT_EQ(SingleInstanceLock::lockFilePath(name).find(' '), std::string::npos);

    // A forked child takes its own lock and exits with 1 when it finds another instance holding
    // the name.
    auto childSees = [&] {
        const pid_t child = ::fork();
        if (child == 0) {
            SingleInstanceLock second;
            ::_exit(second.anotherInstanceRuns(name) ? 1 : 0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WEXITSTATUS(status) == 1;
    };
    EXPECT_TRUE(childSees());
    SingleInstanceLock other;
    // A different name is not blocked by the first lock.
    EXPECT_FALSE(other.anotherInstanceRuns(name + "x"));
    // Destroying the first lock releases the name, so the next child no longer sees another
    // instance.
    first.reset();
    EXPECT_FALSE(childSees());
}

}  // namespace
}  // namespace selvane
