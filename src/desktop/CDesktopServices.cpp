/*
 * Carries the engine's requests to the desktop: a window caption, opening an address or file,
 * running a program and writing the clipboard. Every engine text is first turned into UTF-8 with
 * the encoding given at construction. classify sorts a name into an address, a game file, another
 * file, a missing name or a refused scheme. openBrowser and shellExecute use that result to decide
 * what the shell may open and what launchProgram may run. Refusals and desktop failures go to the
 * log callback through report, which does nothing when no callback was given.
 */
#include "desktop/CDesktopServices.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <vector>

#include "desktop/WindowsCommandLine.h"
#include "files/CharacterSet.h"
#include "files/NativePath.h"
#include "platform/IDesktopShell.h"
#include "platform/IPlatformWindow.h"
#include "platform/ProcessLauncher.h"

namespace selvane {

namespace {

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char wanted, char c) { return std::tolower(static_cast<unsigned char>(c)) == wanted; });
}

bool endsWithIgnoringCase(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && startsWithIgnoringCase(text.substr(text.size() - suffix.size()), suffix);
}

// Names the Windows shell would have run as programs.
bool isWindowsProgramName(std::string_view name) {
    for (std::string_view extension : {".exe", ".com", ".bat", ".cmd"})
        if (endsWithIgnoringCase(name, extension)) return true;
    return false;
}

// True when `path` lies inside `folder` (both existing), after every link
// and ".." has been resolved.
bool isInside(const std::string& path, const std::string& folder) {
    std::error_code error;
    const auto file = std::filesystem::canonical(path, error);
    // canonical fails for a path that does not exist, and such a path counts as outside.
    if (error) return false;
    // An empty game folder stands for the working directory.
    const auto base = std::filesystem::canonical(folder.empty() ? "." : folder, error);
    if (error) return false;
    // Compares whole path components, so folder "/game" does not contain "/gamedata/x" even though
    // the strings share a prefix; the folder itself counts as inside.
    auto [baseEnd, fileAt] = std::mismatch(base.begin(), base.end(), file.begin(), file.end());
    return baseEnd == base.end();
}

}  // namespace

CDesktopServices::CDesktopServices(std::shared_ptr<IDesktopShell> shell, IPlatformWindow* window, TextEncoding encoding,
                                   std::string gameFolder, std::function<void(const std::string&)> log)
    : m_shell(std::move(shell)), m_window(window), m_encoding(encoding), m_gameFolder(std::move(gameFolder)),
      m_log(std::move(log)) {}

void CDesktopServices::report(std::string line) const {
    if (m_log) m_log(line);
}

void CDesktopServices::setCaption(std::string_view text) {
    if (m_window) m_window->setTitle(engineToUtf8(text, m_encoding));
}

std::string CDesktopServices::fileUrl(std::string_view nativePath) {
    static const char hex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (const char c : nativePath) {
        const auto byte = static_cast<unsigned char>(c);
        // Letters, digits and / - _ . ~ pass through; every other byte, including each byte of a
        // multi-byte UTF-8 character, becomes %XX, so a space turns into %20.
        if (std::isalnum(byte) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            url += c;
        } else {
            url += '%';
            url += hex[byte >> 4];
            url += hex[byte & 15];
        }
    }
    return url;
}

CDesktopServices::Target CDesktopServices::classify(const std::string& utf8, std::string& path) const {
    for (std::string_view scheme : {"http://", "https://", "mailto:"})
        if (startsWithIgnoringCase(utf8, scheme)) return Target::Address;
    // Any other scheme (file:, javascript:, a drive letter) names nothing the
    // game owns.
    const std::size_t colon = utf8.find(':');
    // A colon before the first slash or backslash marks a scheme or drive; with no slash at all
    // find_first_of gives npos, so any colon counts. "C:\a" and "javascript:x" are refused, while
    // "dir/a:b" is treated as a path.
    if (colon != std::string::npos && colon < utf8.find_first_of("/\\")) return Target::Refused;
    // nativePath resolves the name with the game folder as its base.
    path = nativePath(utf8, TextEncoding::Utf8, m_gameFolder);
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return Target::Missing;
    return isInside(path, m_gameFolder) ? Target::GameFile : Target::OtherFile;
}

bool CDesktopServices::openBrowser(std::string_view url) {
    const std::string utf8 = engineToUtf8(url, m_encoding);
    std::string path;
    std::string line;
    switch (classify(utf8, path)) {
    case Target::Address:
        // A false return from the shell goes back to the caller; a true one is logged as the
        // desktop failing to open the name, and the call returns true.
        if (!m_shell->openUrl(utf8)) return false;
        line = "openbrowser: the desktop could not open \"";
        break;
    case Target::GameFile:
        if (!m_shell->openUrl(fileUrl(std::filesystem::absolute(path).string()))) return false;
        line = "openbrowser: the desktop could not open \"";
        break;
    case Target::Refused:
    // A name that does not exist, or that resolves outside the game folder, is refused just like a
    // foreign scheme.
    case Target::Missing:
    case Target::OtherFile:
        line = "openbrowser: refused \"";
        line += utf8;
        line += "\": only http, https and mailto addresses and files of the game folder are opened";
        report(std::move(line));
        return true;
    }
    line += utf8;
    line += '"';
    report(std::move(line));
    return true;
}

bool CDesktopServices::shellExecute(std::string_view file, std::string_view parameters, bool wait, int& exitCode) {
    // exitCode stays 0 on every path that launches nothing.
    exitCode = 0;
    const std::string utf8 = engineToUtf8(file, m_encoding);
    std::string path;
    std::string line = "callShellExecute: \"";
    line += utf8;
    switch (classify(utf8, path)) {
    case Target::Address:
        if (!m_shell->openUrl(utf8)) return false;
        line += "\": the desktop could not open it";
        report(std::move(line));
        return true;
    case Target::Refused:
        line += "\": only http, https and mailto addresses, programs and files are opened";
        report(std::move(line));
        return true;
    case Target::Missing:
        // A bare name may still be a program of the search path.
        path = utf8.find_first_of("/\\") == std::string::npos ? findInSearchPath(utf8) : std::string();
        if (!path.empty()) break;
        line += isWindowsProgramName(utf8) ? "\" is a Windows program, which does not exist on this system"
                                           : "\" was not found in the game folder or the search path";
        report(std::move(line));
        return true;
    case Target::GameFile:
    case Target::OtherFile: break;
    }
    // Files inside and outside the game folder reach this point, and so does a program found in
    // the search path.
    if (!isExecutableFile(path)) {
        // A document: the desktop's opener for its type.
        if (!m_shell->openUrl(fileUrl(std::filesystem::absolute(path).string()))) return false;
        line += "\": the desktop could not open it";
        report(std::move(line));
        return true;
    }
    std::vector<std::string> arguments;
    // The parameters are split by Windows quoting rules while still in the engine encoding, and
    // only then is each argument converted to UTF-8.
    for (const std::string& argument : splitWindowsArguments(parameters, m_encoding))
        arguments.push_back(engineToUtf8(argument, m_encoding));
    std::string error;
    // A false return from launchProgram goes back to the caller; a true one is logged together
    // with the error text it filled in.
    if (!launchProgram(path, arguments, wait, exitCode, error)) return false;
    line += "\": ";
    line += error;
    report(std::move(line));
    return true;
}

void CDesktopServices::writeClipboard(std::string_view text) {
    // A true return from setClipboardText is logged as a refusal.
    if (m_shell->setClipboardText(engineToUtf8(text, m_encoding))) report("writeClipboard: the clipboard refused the text");
}

}  // namespace selvane
