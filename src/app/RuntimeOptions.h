#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "render/RendererChoice.h"

namespace selvane {

// The run-time's own options. They start with "--", are taken before the
// game's command line is parsed and never reach the argument map; everything
// else is the game's command line. docs/command-line.md lists them.
struct RuntimeOptions {
    std::string gamePath;            // --game=PATH: folder, pack archive or executable
    std::string saveDirectory;       // --save-dir=DIR: overrides the save folder
    std::string packKeyHex;          // --pack-key=HEX: archive index key
    std::optional<std::pair<int, int>> windowsVersion;  // --windows-version=MAJOR.MINOR: what s.windowsversion says
    bool showVersion = false;        // --version
    bool showHelp = false;           // --help

    // Automation: running without a window, deterministically.
    bool headless = false;           // --headless
    bool fixedStep = false;          // --fixed-step: virtual clock, 1000/60 ms a frame, no sleeping
    std::optional<long long> frames; // --frames=N: stop after N frame updates
    std::optional<std::uint32_t> seed; // --seed=N: the engine's random generator
    std::string inputFile;           // --input=FILE: scripted input
    std::string logPath;             // --log=PATH: debug output ("-" is stderr)
    std::optional<int> logLevel;     // --log-level=N: debug output at level N
    std::string screenshotPath;      // --screenshot=FILE: the last frame as PNG at exit
    // --renderer=gpu|software|auto. Headless runs use the software renderer
    // unless the GPU one is asked for.
    RendererRequest renderer = RendererRequest::Automatic;
    std::string dumpVarsPath;        // --dump-vars=FILE: every variable as JSON at exit ("-": stdout)
    std::optional<std::pair<int, int>> desktop;  // --desktop=WxH[,FWxFH]: the headless desktop's size
    std::pair<int, int> desktopFrame{0, 0};      // ... and the frame its windows get

    // The remaining arguments, in order, for the game's own parser.
    std::vector<std::string> gameArguments;
};

// Splits argv (without the program name) into our options and the game's
// arguments. Returns true on failure with a message in `error` (an unknown
// "--" option, a missing or malformed value).
bool parseRuntimeOptions(const std::vector<std::string>& arguments, RuntimeOptions& options, std::string& error);

// Makes the relative paths of --game, --save-dir, --input, --log,
// --screenshot and --dump-vars absolute against `startDirectory`, the folder
// the user started the engine in ("-" stays standard output or error). Done
// before start-up moves the current directory into the game folder, where a
// relative output file could overwrite the game's own files.
void anchorPaths(RuntimeOptions& options, const std::string& startDirectory);

// Joins the game's arguments back into one command-line string for the
// game's parser; an argument holding a blank is wrapped in double quotes so
// that it stays one token.
std::string joinGameCommandLine(const std::vector<std::string>& arguments);

// The text of --help.
std::string runtimeHelpText();

}  // namespace selvane
