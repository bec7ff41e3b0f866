/*
 * Splits a game command line into a map. Switches starting with '/' or '-' become keys, positional
 * words become "0", "1" and so on. The Scanner keeps one position in the line, and
 * parseCommandLine moves it forward token by token. Only the space character separates tokens;
 * tabs do not.
 */
#include "config/CommandLine.h"

namespace selvane {

namespace {

class Scanner {
public:
    explicit Scanner(std::string_view line) : m_line(line) {}

    bool atEnd() const { return m_pos >= m_line.size(); }
    char peek() const { return m_line[m_pos]; }
    void advance() { ++m_pos; }

    void skipBlanks() {
        while (!atEnd() && peek() == ' ') ++m_pos;
    }

    // Characters up to the next blank or the end.
    std::string_view word() {
        const std::size_t start = m_pos;
        while (!atEnd() && peek() != ' ') ++m_pos;
        return m_line.substr(start, m_pos - start);
    }

    // A value token: quoted text runs to the same quote (quotes removed; an
    // unterminated quote runs to the end), anything else to the next blank.
    // Blanks after it are skipped.
    std::string_view value() {
        std::string_view token;
        if (!atEnd() && (peek() == '"' || peek() == '\'')) {
            const char quote = peek();
            const std::size_t start = ++m_pos;
            // The quote must be closed by the same character, so a single quote inside double
            // quotes stays as part of the text.
            const std::size_t end = m_line.find(quote, start);
            if (end == std::string_view::npos) {
                token = m_line.substr(start);
                m_pos = m_line.size();
            } else {
                token = m_line.substr(start, end - start);
                m_pos = end + 1;
            }
        } else {
            token = word();
        }
        skipBlanks();
        return token;
    }

private:
    std::string_view m_line;
    std::size_t m_pos = 0;
};

bool isSwitchStart(char c) { return c == '/' || c == '-'; }

}  // namespace

// For example, /fsr -key "a b" x gives {"fsr": "", "key": "a b", "0": "x"}. A repeated key keeps
// the last value.
std::map<std::string, std::string> parseCommandLine(std::string_view line) {
    std::map<std::string, std::string> arguments;
    Scanner scanner(line);
    int position = 0;
    for (;;) {
        scanner.skipBlanks();
        if (scanner.atEnd()) break;
        if (isSwitchStart(scanner.peek())) {
            scanner.advance();
            std::string key(scanner.word());
            scanner.skipBlanks();
            // A switch followed by the end or by another switch gets an empty value, so "-n -5"
            // reads "5" as a second switch rather than as n's value.
            if (scanner.atEnd() || isSwitchStart(scanner.peek())) {
                arguments.insert_or_assign(std::move(key), std::string());
                continue;
            }
            arguments.insert_or_assign(std::move(key), std::string(scanner.value()));
        } else {
            // Switches do not advance the position counter, so positional keys stay consecutive.
            arguments.insert_or_assign(std::to_string(position++), std::string(scanner.value()));
        }
    }
    return arguments;
}

}  // namespace selvane
