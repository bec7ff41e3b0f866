/*
 * Splits the process's arguments into the run-time's own "--" options and the game's arguments,
 * then prepares both for later start-up. parseRuntimeOptions walks the arguments once and fills a
 * RuntimeOptions; the small number parsers below check each option's value. The functions here
 * follow one convention: true means failure, false means success. anchorPaths is meant to run
 * after parsing, once the start folder is known. joinGameCommandLine then turns the leftover game
 * arguments back into one line for the game's own parser.
 */
#include "app/RuntimeOptions.h"

#include <charconv>
#include <filesystem>
#include <string_view>

namespace selvane {

namespace {

// Returns true on failure: empty text, no digits at the start, trailing characters ("12ab"), or a
// value too large for T. For a signed T, "-5" parses; a leading '+' is rejected by from_chars.
template <typename T>
bool parseNumber(std::string_view text, T& out) {
    // An empty string counts as failure, so "--frames=" is rejected instead of leaving 0.
    if (text.empty()) return true;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error != std::errc() || end != text.data() + text.size();
}

// Two positive numbers joined by `separator` ("1280x720", "6.1"); the
// second may be 0 when `secondMayBeZero`.
bool parsePair(std::string_view text, char separator, bool secondMayBeZero, std::pair<int, int>& out) {
    // Splits at the first separator, so "1280x720" gives first 1280 and second 720, while "1x2x3"
    // fails because "2x3" is not a number.
    const auto at = text.find(separator);
    if (at == std::string_view::npos) return true;
    int first = 0, second = 0;
    if (parseNumber(text.substr(0, at), first) || parseNumber(text.substr(at + 1), second)) return true;
    // The first number must be above zero; "6.0" passes only when secondMayBeZero is set, and
    // "0.5" never passes.
    if (first <= 0 || second < 0 || (second == 0 && !secondMayBeZero)) return true;
    out = {first, second};
    return false;
}

// Two numbers of 0 or more joined by "x".
bool parseFrame(std::string_view text, std::pair<int, int>& out) {
    // Unlike parsePair, both sides may be zero, so "0x0" is a valid frame.
    const auto at = text.find('x');
    if (at == std::string_view::npos) return true;
    int width = 0, height = 0;
    if (parseNumber(text.substr(0, at), width) || parseNumber(text.substr(at + 1), height)) return true;
    if (width < 0 || height < 0) return true;
    out = {width, height};
    return false;
}

}  // namespace

// Stops at the first failing argument and returns true, with the message in error; options set
// before that point stay set. A repeated option overwrites the earlier value.
bool parseRuntimeOptions(const std::vector<std::string>& arguments, RuntimeOptions& options, std::string& error) {
    for (const std::string& argument : arguments) {
        const std::string_view text(argument);
        // Anything not starting with "--", such as "/fsr", "-key" or a plain word, goes to the
        // game unchanged and in its original order.
        if (!text.starts_with("--")) {
            options.gameArguments.push_back(argument);
            continue;
        }
        const auto equals = text.find('=');
        // The name runs from after "--" to the first '=', so "--game=a=b" has name "game" and
        // value "a=b"; a bare "--" gives an empty name and ends as an unknown option.
        const std::string_view name = text.substr(2, equals == std::string_view::npos ? std::string_view::npos : equals - 2);
        const bool hasValue = equals != std::string_view::npos;
        const std::string_view value = hasValue ? text.substr(equals + 1) : std::string_view();

        // Both a missing '=' and an empty value fail, so "--game" and "--game=" give the same
        // error.
        auto needValue = [&](std::string& target) {
            if (!hasValue || value.empty()) {
                error = "option --" + std::string(name) + " needs a value (--" + std::string(name) + "=...)";
                return true;
            }
            target.assign(value);
            return false;
        };
        // Any '=' fails, even "--headless=" with nothing after it.
        auto noValue = [&](bool& target) {
            if (hasValue) {
                error = "option --" + std::string(name) + " takes no value";
                return true;
            }
            target = true;
            return false;
        };

        bool failed = false;
        if (name == "game") failed = needValue(options.gamePath);
        else if (name == "save-dir") failed = needValue(options.saveDirectory);
        else if (name == "pack-key") failed = needValue(options.packKeyHex);
        else if (name == "version") failed = noValue(options.showVersion);
        else if (name == "help") failed = noValue(options.showHelp);
        else if (name == "headless") failed = noValue(options.headless);
        else if (name == "fixed-step") failed = noValue(options.fixedStep);
        else if (name == "input") failed = needValue(options.inputFile);
        else if (name == "log") failed = needValue(options.logPath);
        else if (name == "screenshot") failed = needValue(options.screenshotPath);
        else if (name == "dump-vars") failed = needValue(options.dumpVarsPath);
        else if (name == "renderer") {
            // parseRendererRequest is used here with true meaning success, the reverse of the
            // local parsers, hence the negation.
            if (!hasValue || !parseRendererRequest(value, options.renderer)) {
                error = "option --renderer needs gpu, software or auto (--renderer=gpu)";
                failed = true;
            }
        } else if (name == "frames") {
            long long frames = 0;
            // Zero frames is accepted; an absent value reaches parseNumber as empty text and
            // fails.
            if (parseNumber(value, frames) || frames < 0) {
                error = "option --frames needs a number of frames (--frames=N)";
                failed = true;
            } else {
                options.frames = frames;
            }
        } else if (name == "seed") {
            long long seed = 0;
            // The range check keeps the static_cast below from wrapping: 4294967296 is rejected,
            // not turned into 0.
            if (parseNumber(value, seed) || seed < 0 || seed > 0xFFFFFFFFLL) {
                error = "option --seed needs a number from 0 to 4294967295 (--seed=N)";
                failed = true;
            } else {
                options.seed = static_cast<std::uint32_t>(seed);
            }
        } else if (name == "log-level") {
            int level = 0;
            // Any int is accepted here, negative levels included.
            if (parseNumber(value, level)) {
                error = "option --log-level needs a number (--log-level=N)";
                failed = true;
            } else {
                options.logLevel = level;
            }
        } else if (name == "desktop") {
            // The size, then optionally the frame (border widths and title
            // bar together) a framed window gets: 1280x720,8x32.
            const auto comma = value.find(',');
            // frame starts at {0,0}. Without a comma, substr(0, npos) is the whole value and frame
            // stays {0,0}. With "1280x720,8x32", size becomes {1280,720} and frame {8,32}.
            std::pair<int, int> size, frame{0, 0};
            if (parsePair(value.substr(0, comma), 'x', false, size) ||
                (comma != std::string_view::npos && parseFrame(value.substr(comma + 1), frame))) {
                error = "option --desktop needs a size (--desktop=WIDTHxHEIGHT or WIDTHxHEIGHT,FRAMEWxFRAMEH)";
                failed = true;
            } else {
                // Both fields are written together, so a later --desktop without a frame resets an
                // earlier frame to {0,0}.
                options.desktop = size;
                options.desktopFrame = frame;
            }
        } else if (name == "windows-version") {
            std::pair<int, int> version;
            if (parsePair(value, '.', true, version)) {
                error = "option --windows-version needs a version (--windows-version=MAJOR.MINOR)";
                failed = true;
            } else {
                options.windowsVersion = version;
            }
        } else {
            // The message quotes the whole argument, including any "=value" part.
            error = "unknown option " + argument + " (see --help)";
            failed = true;
        }
        if (failed) return true;
    }
    return false;
}

// Each path is handled on its own by the anchor lambda, so unset options stay empty.
void anchorPaths(RuntimeOptions& options, const std::string& startDirectory) {
    const auto anchor = [&](std::string& path) {
        // Empty means the option was not given, and "-" is a standard stream. Paths starting with
        // '/' are already absolute and are left unchanged.
        if (path.empty() || path == "-" || path.front() == '/') return;
        // For example, start "/home/u" with "saves/../x" gives "/home/u/x".
        path = (std::filesystem::path(startDirectory) / path).lexically_normal().string();
        // "." and "dir/" name the folder itself, without a trailing separator.
        if (path.size() > 1 && path.back() == '/') path.pop_back();
    };
    // packKeyHex is not a path and is deliberately absent from this list.
    for (std::string* path : {&options.gamePath, &options.saveDirectory, &options.inputFile, &options.logPath,
                              &options.screenshotPath, &options.dumpVarsPath})
        anchor(*path);
}

// For example, {"/fsr", "a b"} becomes: /fsr "a b". Only a space triggers quoting.
std::string joinGameCommandLine(const std::vector<std::string>& arguments) {
    std::string line;
    for (const std::string& argument : arguments) {
        if (!line.empty()) line += ' ';
        // The game's parser splits at blanks and keeps a quoted text whole.
        if (argument.find(' ') != std::string::npos) line += '"' + argument + '"';
        else line += argument;
    }
    return line;
}

std::string runtimeHelpText() {
    return
        "usage: selvane [options] [game arguments]\n"
        "\n"
        "Runs a visual-novel game. Options start with \"--\"; every other\n"
        "argument belongs to the game (switches like /fsr or -key value).\n"
        "\n"
        "  --game=PATH        the game: a folder, a pack archive or an executable that\n"
        "                     carries one (default: the folder of this program)\n"
        "  --save-dir=DIR     keep saves in DIR instead of the game's save folder\n"
        "  --pack-key=HEX     the 20-byte archive index key, as 40 hex digits\n"
        "  --headless         run without a window, sound device or GPU\n"
        "  --renderer=KIND    gpu (OpenGL 3.3, also on a CPU rasteriser; fails without it),\n"
        "                     software, or auto (the GPU only on a graphics card; headless:\n"
        "                     software)\n"
        "  --fixed-step       a virtual clock: every frame is 1000/60 ms, nothing sleeps\n"
        "  --frames=N         end normally after N frame updates\n"
        "  --seed=N           seed the engine's random generator (fixed-step runs use 1)\n"
        "  --input=FILE       scripted input, one \"FRAME ACTION [ARGS]\" per line\n"
        "  --log=PATH         debug output to PATH (\"-\" is standard error)\n"
        "  --log-level=N      debug output at level N, whatever DEBUG_MODE says\n"
        "  --screenshot=FILE  at exit, write the last frame to FILE as PNG\n"
        "  --dump-vars=FILE   at exit, write every variable to FILE as JSON (\"-\": stdout)\n"
        "  --desktop=WxH[,FWxFH]\n"
        "                     the headless desktop's size (default 1920x1080) and the\n"
        "                     frame its windows get (default none)\n"
        "  --windows-version=MAJOR.MINOR\n"
        "                     the Windows version games are told (default 10.0)\n"
        "  --version          print the version and exit\n"
        "  --help             print this text and exit\n";
}

}  // namespace selvane
