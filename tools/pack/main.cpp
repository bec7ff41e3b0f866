// selvane-pack: builds, lists, extracts and checks the game's pack archives.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "files/PackFolder.h"
#include "files/PackIndex.h"
#include "files/PackKey.h"
#include "files/PackWriter.h"
#include "files/TextEncoding.h"

namespace {

using namespace selvane;

// Printed with exit status 2 when an option is unknown or malformed, no command is given, the
// command is unknown or its count of positional arguments is wrong.
constexpr const char* kUsage =
    "usage: selvane-pack COMMAND [options] ARGUMENTS\n"
    "  create  FOLDER ARCHIVE             store every file below FOLDER\n"
    "  append  EXECUTABLE FOLDER OUTPUT   EXECUTABLE (MZ or ELF) with an archive of FOLDER attached\n"
    "  list    ARCHIVE                    size, position and name of every entry\n"
    "  extract ARCHIVE FOLDER             write every entry below FOLDER\n"
    "  verify  ARCHIVE                    check that every entry reads whole\n"
    "options:\n"
    "  --version=N              archive version 0-9 (default 6); 3, 5, 7, 9 scramble the index,\n"
    "                           4, 5, 8, 9 the data\n"
    "  --encoding=sjis|utf8     encoding of entry names in the game (default sjis)\n"
    "  --key=HEX                the game's index key, 40 hex digits (default: the built-in key)\n";

// arguments holds the positional arguments after the command, in order; main checks their count
// before any command reads them by index.
struct Options {
    int version = 6;
    TextEncoding encoding = TextEncoding::ShiftJis;
    std::vector<std::string> arguments;
};

// Starts at argv[2] because argv[1] is the command. Returns true on any bad option; words not
// starting with -- are kept as positional arguments.
bool parseOptions(int argc, char** argv, Options& options) {
    for (int i = 2; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument.rfind("--version=", 0) == 0) {
            const std::string_view value = argument.substr(10);
            // Only a single digit 0 to 9 is accepted, so "--version=10" fails.
            if (value.size() != 1 || value[0] < '0' || value[0] > '9') return true;
            options.version = value[0] - '0';
        } else if (argument == "--encoding=sjis") {
            options.encoding = TextEncoding::ShiftJis;
        } else if (argument == "--encoding=utf8") {
            options.encoding = TextEncoding::Utf8;
        } else if (argument.rfind("--key=", 0) == 0) {
            // Nothing is stored in options: the key goes straight to setPackIndexKeyHex, which
            // returns true for a bad key, and only this error gets its own message before the
            // usage.
            if (setPackIndexKeyHex(argument.substr(6))) {
                std::fputs("selvane-pack: --key needs exactly 40 hex digits\n", stderr);
                return true;
            }
        } else if (argument.rfind("--", 0) == 0) {
            return true;
        } else {
            options.arguments.emplace_back(argument);
        }
    }
    return false;
}

int fail(const std::string& message) {
    std::fprintf(stderr, "selvane-pack: %s\n", message.c_str());
    return 1;
}

int create(const Options& options) {
    const std::string& folder = options.arguments[0];
    const std::string& archive = options.arguments[1];
    std::vector<PackInput> inputs;
    std::string error;
    if (collectPackInputs(folder, options.encoding, inputs, error)) return fail(error);
    // The unique_ptr closes the file on every early return; on success it is released and closed
    // by hand so that a failing fclose, which can report a failed write of buffered data, is
    // reported.
    std::unique_ptr<FILE, int (*)(FILE*)> out(std::fopen(archive.c_str(), "wb"), std::fclose);
    if (!out) return fail(archive + ": cannot be created");
    if (writePackArchive(out.get(), options.version, inputs, 0, error)) return fail(error);
    if (std::fclose(out.release()) != 0) return fail(archive + ": cannot be written");
    std::printf("%zu files stored in %s (version %d)\n", inputs.size(), archive.c_str(), options.version);
    return 0;
}

int append(const Options& options) {
    std::vector<PackInput> inputs;
    std::string error;
    // Arguments are EXECUTABLE, FOLDER, OUTPUT: the folder is collected first, then
    // appendPackArchive writes OUTPUT from EXECUTABLE and those inputs.
    if (collectPackInputs(options.arguments[1], options.encoding, inputs, error)) return fail(error);
    if (appendPackArchive(options.arguments[0], options.arguments[2], options.version, inputs, error))
        return fail(error);
    std::printf("%zu files attached to %s (version %d)\n", inputs.size(), options.arguments[2].c_str(),
                options.version);
    return 0;
}

int list(const Options& options) {
    const std::string& archive = options.arguments[0];
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(archive.c_str(), "rb"), std::fclose);
    if (!file) return fail(archive + ": cannot be opened");
    FilePackSource source(file.get());
    const auto index = readPackIndex(source, archive);
    // A wrong index key makes the index unreadable too, hence the hint in the message.
    if (!index) return fail(archive + ": not a readable archive (or another index key)");
    // Entries are copied as pairs of name and pointer into the index, which stays alive for the
    // loop, and sorted so the names print in order.
    std::vector<std::pair<std::string, const PackIndex::Entry*>> entries;
    for (const auto& [name, entry] : index->entries) entries.emplace_back(name, &entry);
    std::sort(entries.begin(), entries.end());
    std::printf("version %d, %zu entries%s\n", index->version, entries.size(),
                index->scrambled ? ", data scrambled" : "");
    for (const auto& [name, entry] : entries) {
        std::string shown;
        // A name that packEntryToRelativePath rejects is still listed, raw and marked.
        if (packEntryToRelativePath(name, options.encoding, shown)) shown = name + "  (unsafe name)";
        std::printf("%12lld %12lld  %s\n", static_cast<long long>(entry->info.size),
                    static_cast<long long>(entry->info.offset), shown.c_str());
    }
    return 0;
}

int extract(const Options& options) {
    std::string error;
    if (extractPackArchive(options.arguments[0], options.arguments[1], options.encoding, error)) return fail(error);
    return 0;
}

int verify(const Options& options) {
    std::vector<std::string> problems;
    // A false result means every entry was read whole; otherwise each problem goes to stderr and
    // the status is 1.
    if (!verifyPackArchive(options.arguments[0], problems)) {
        std::printf("%s: every entry reads whole\n", options.arguments[0].c_str());
        return 0;
    }
    for (const std::string& problem : problems) std::fprintf(stderr, "%s\n", problem.c_str());
    return 1;
}

}  // namespace

// Each command lists the exact number of positional arguments it takes; commands return 0 on
// success and 1 on failure.
int main(int argc, char** argv) {
    struct Command {
        const char* name;
        std::size_t arguments;
        int (*run)(const Options&);
    };
    const Command commands[] = {{"create", 2, create}, {"append", 3, append}, {"list", 1, list},
                                {"extract", 2, extract}, {"verify", 1, verify}};
    Options options;
    if (argc < 2 || parseOptions(argc, argv, options)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    for (const Command& command : commands) {
        if (std::strcmp(argv[1], command.name) != 0) continue;
        // A known command with the wrong argument count falls through to the usage instead of
        // running.
        if (options.arguments.size() != command.arguments) break;
        return command.run(options);
    }
    std::fputs(kUsage, stderr);
    return 2;
}
