#pragma once

#include <string_view>

namespace selvane {

// The desktop services scripts reach outside the tags (Lua's
// callShellExecute and writeClipboard). Texts are in the engine encoding.
class IDesktopServices {
public:
    virtual ~IDesktopServices() = default;
    // Opens `file` as the Windows shell's "open" would: starts a program with
    // the parameters split by the Windows rules, or hands a document or an
    // address to the desktop. With `wait`, blocks until the program ends and
    // stores its exit status in exitCode (0 otherwise). True on failure, the
    // reason logged.
    virtual bool shellExecute(std::string_view file, std::string_view parameters, bool wait, int& exitCode) = 0;
    // Puts the text on the clipboard as plain text.
    virtual void writeClipboard(std::string_view text) = 0;
};

}  // namespace selvane
