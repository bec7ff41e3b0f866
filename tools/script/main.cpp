// selvane-script: the scenario tool for game makers.
//   dump FILE      the parsed blocks (index, line, name, attributes), labels
//                  and errors of one scenario, text or compiled
//   compile FILE -o OUT
//                  writes the compiled form, which loads to the same blocks
//   check GAME_DIR parses every scenario of a game, loose files and those in
//                  the game's pack archives (*.pfs in the game folder, with
//                  their patches), and lists every error with file and line;
//                  exit status 1 when there are any
// Options for dump and compile: --encoding sjis|utf8 (default: the game's
// system.ini next to the file, else detected from the text), --tag-ini FILE
// (default: tag.ini next to the file), --raw (dump in the engine encoding
// instead of UTF-8).
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "config/CIni.h"
#include "files/CPackFile.h"
#include "files/CSelvanePackFile.h"
#include "files/CharacterSet.h"
#include "files/MainPackPath.h"
#include "files/NativePath.h"
#include "script/CSelvaneParser.h"
#include "script/ScenarioFile.h"
#include "script/ScenarioSource.h"

namespace fs = std::filesystem;
using namespace selvane;

namespace {

int usage() {
    std::cerr << "usage: selvane-script dump FILE [--encoding sjis|utf8] [--tag-ini FILE] [--raw]\n"
                 "       selvane-script compile FILE -o OUT [--encoding sjis|utf8] [--tag-ini FILE]\n"
                 "       selvane-script check GAME_DIR\n";
    return 2;
}

std::optional<std::string> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() > kMaximumScenarioSize) return std::nullopt;
    return bytes;
}

// The game's encoding as system.ini states it (ini.Charset: "UTF-8" exactly
// selects UTF-8, anything else Shift_JIS); nothing without a system.ini.
std::optional<TextEncoding> gameEncoding(const fs::path& folder) {
    const auto text = readFile(folder / "system.ini");
    if (!text) return std::nullopt;
    CIni ini(TextEncoding::Utf8);
    ini.parse(*text);
    return ini.getString("WINDOWS", "CHARSET") == "UTF-8" ? TextEncoding::Utf8 : TextEncoding::ShiftJis;
}

std::shared_ptr<const CIni> readTagIni(const fs::path& path, TextEncoding encoding) {
    const auto text = readFile(path);
    if (!text) return nullptr;
    auto ini = std::make_shared<CIni>(encoding);
    ini->parse(*text);
    return ini;
}

std::string toUtf8(std::string_view text, TextEncoding encoding) {
    return encoding == TextEncoding::Utf8 ? std::string(text) : engineToUtf8(text, encoding);
}

struct Options {
    std::string file;
    std::string output;
    std::optional<TextEncoding> encoding;
    std::optional<std::string> tagIni;
    bool raw = false;
};

bool parseOptions(int argc, char** argv, Options& options) {
    for (int i = 2; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "-o" && hasValue) {
            options.output = argv[++i];
        } else if (argument == "--encoding" && hasValue) {
            const std::string value = argv[++i];
            if (value == "sjis" || value == "shift_jis") {
                options.encoding = TextEncoding::ShiftJis;
            } else if (value == "utf8" || value == "utf-8") {
                options.encoding = TextEncoding::Utf8;
            } else {
                return false;
            }
        } else if (argument == "--tag-ini" && hasValue) {
            options.tagIni = argv[++i];
        } else if (argument == "--raw") {
            options.raw = true;
        } else if (options.file.empty() && !argument.starts_with("-")) {
            options.file = argument;
        } else {
            return false;
        }
    }
    return !options.file.empty();
}

int dumpOrCompile(bool compile, const Options& options) {
    const auto content = readFile(options.file);
    if (!content) {
        std::cerr << "selvane-script: cannot read " << options.file << "\n";
        return 1;
    }
    const fs::path folder = fs::path(options.file).parent_path();
    TextEncoding encoding = TextEncoding::Utf8;
    if (options.encoding) {
        encoding = *options.encoding;
    } else if (const auto fromGame = gameEncoding(folder)) {
        encoding = *fromGame;
    } else if (!CSelvaneParser::isCompiled(*content) && detect(*content, content->size()) != CharacterSet::Utf8) {
        encoding = TextEncoding::ShiftJis;
    }
    const fs::path tagIniPath = options.tagIni ? fs::path(*options.tagIni) : folder / "tag.ini";
    CSelvaneParser parser(readTagIni(tagIniPath, encoding), encoding);
    parser.parse(*content);
    if (!compile) {
        const std::string dump = dumpScenario(parser);
        std::cout << (options.raw ? dump : toUtf8(dump, encoding));
        return 0;
    }
    if (options.output.empty()) return usage();
    for (const std::string& error : parser.errors()) {
        std::cerr << options.file << toUtf8(error, encoding) << "\n";
    }
    std::ofstream out(options.output, std::ios::binary);
    const std::string compiled = writeCompiledScenario(parser.blocks(), parser.labels());
    out.write(compiled.data(), static_cast<std::streamsize>(compiled.size()));
    if (!out) {
        std::cerr << "selvane-script: cannot write " << options.output << "\n";
        return 1;
    }
    return 0;
}

bool hasExtension(std::string_view name, std::string_view extension) {
    if (name.size() < extension.size()) return false;
    const std::string_view tail = name.substr(name.size() - extension.size());
    return std::equal(tail.begin(), tail.end(), extension.begin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

// One scenario to check: the engine name it opens by, the name shown, and the
// archive that serves it ("" for a loose file).
struct Scenario {
    std::string engineName;
    std::string shownName;
    std::string archive;
};

std::vector<Scenario> findScenarios(const fs::path& root, TextEncoding encoding) {
    std::vector<Scenario> scenarios;
    std::set<std::string> loose;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (!it->is_regular_file(error) || !hasExtension(it->path().filename().string(), ".svt")) continue;
        const std::string shown = fs::relative(it->path(), root, error).generic_string();
        const std::string engineName = encoding == TextEncoding::Utf8 ? shown : utf8ToEngine(shown, encoding);
        loose.insert(foldCase(shown));
        scenarios.push_back(Scenario{engineName, shown, ""});
    }
    std::sort(scenarios.begin(), scenarios.end(),
              [](const Scenario& a, const Scenario& b) { return a.shownName < b.shownName; });
    // Archives in the game folder; a loose file of the same name wins, as it
    // does in the engine, so only the entries it would really read are checked.
    std::vector<fs::path> archives;
    for (const auto& entry : fs::directory_iterator(root, error)) {
        if (entry.is_regular_file(error) && hasExtension(entry.path().filename().string(), ".pfs")) {
            archives.push_back(entry.path());
        }
    }
    std::sort(archives.begin(), archives.end());
    for (const fs::path& archive : archives) {
        CPackFile lister;
        std::vector<std::string> names;
        if (lister.listEntries(archive.string(), names)) continue;
        for (const std::string& name : names) {
            if (!hasExtension(name, ".svt")) continue;
            const std::string shown = toUtf8(replaceCharacter(name, '\\', '/', encoding), encoding);
            if (loose.count(foldCase(shown))) continue;
            scenarios.push_back(Scenario{name, shown, archive.string()});
        }
    }
    return scenarios;
}

int check(const std::string& gameFolder) {
    const fs::path root(gameFolder);
    std::error_code error;
    if (!fs::is_directory(root, error)) {
        std::cerr << "selvane-script: " << gameFolder << " is not a folder\n";
        return 2;
    }
    const TextEncoding encoding = gameEncoding(root).value_or(TextEncoding::ShiftJis);
    setTextEncoding(encoding);
    setDefaultBaseDirectory(fs::absolute(root, error).string());
    CSelvanePackFileFactory factory;
    const auto tagIni = loadTagIni(factory, encoding);
    std::size_t errors = 0;
    const std::vector<Scenario> scenarios = findScenarios(root, encoding);
    for (const Scenario& scenario : scenarios) {
        const std::string shown =
            scenario.shownName + (scenario.archive.empty() ? "" : " [" + fs::path(scenario.archive).filename().string() + "]");
        setMainPackPath(scenario.archive);
        std::string content;
        if (readGameFile(factory, scenario.engineName, content)) {
            std::cout << shown << ": cannot be read\n";
            ++errors;
            continue;
        }
        CSelvaneParser parser(tagIni, encoding);
        parser.parse(content);
        for (const std::string& message : parser.errors()) std::cout << shown << toUtf8(message, encoding) << "\n";
        errors += parser.errors().size();
    }
    std::cout << scenarios.size() << " scenario files, " << errors << " errors\n";
    return errors == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    const std::string command = argv[1];
    if (command == "check") return argc == 3 ? check(argv[2]) : usage();
    Options options;
    if (!parseOptions(argc, argv, options)) return usage();
    if (command == "dump") return dumpOrCompile(false, options);
    if (command == "compile") return dumpOrCompile(true, options);
    return usage();
}
