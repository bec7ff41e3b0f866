/*
 * Splits a parameter text into arguments in one pass, keeping the argument being built, whether
 * one has begun and whether a quoted part is open. Multi-byte characters are copied whole, so only
 * single-byte characters can act as quotes, backslashes or blanks.
 */
#include "desktop/WindowsCommandLine.h"

namespace selvane {

std::vector<std::string> splitWindowsArguments(std::string_view text, TextEncoding encoding) {
    std::vector<std::string> arguments;
    std::string current;
    bool inArgument = false;  // an argument has begun (even an empty quoted one)
    bool quoted = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t length = characterLength(text, pos, encoding);
        if (length > 1) {
            current.append(text.substr(pos, length));
            inArgument = true;
            pos += length;
            continue;
        }
        const char c = text[pos];
        if (c == '\\') {
            std::size_t slashes = 0;
            while (pos < text.size() && text[pos] == '\\') ++slashes, ++pos;
            if (pos < text.size() && text[pos] == '"') {
                current.append(slashes / 2, '\\');
                // Example: three backslashes then a quote give one backslash and a literal quote;
                // two give one backslash and leave the quote to toggle quoting.
                if (slashes % 2 == 1) {
                    current += '"';
                    ++pos;
                }
                // An even run leaves the quote to the next round.
            } else {
                current.append(slashes, '\\');
            }
            inArgument = true;
            continue;
        }
        if (c == '"') {
            // Setting this even when the quote only opens or closes a quoted part is what makes a
            // lone "" an empty argument.
            inArgument = true;
            if (quoted && pos + 1 < text.size() && text[pos + 1] == '"') {
                current += '"';
                pos += 2;
                continue;
            }
            quoted = !quoted;
            ++pos;
            continue;
        }
        if ((c == ' ' || c == '\t') && !quoted) {
            // A blank right after another blank, or at the start, finds no argument begun and adds
            // nothing.
            if (inArgument) arguments.push_back(std::move(current));
            current.clear();
            inArgument = false;
            ++pos;
            continue;
        }
        current += c;
        inArgument = true;
        ++pos;
    }
    if (inArgument) arguments.push_back(std::move(current));
    return arguments;
}

}  // namespace selvane
