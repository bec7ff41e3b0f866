/*
 * Parses a text script of "FRAME ACTION arguments" lines into platform events with the frame each
 * belongs to, and answers which events fall on a given frame. Parsing is all or nothing: an error
 * stops at its line, reports it and leaves the stored actions untouched. On success the actions
 * are kept sorted by frame, which actionsAt relies on for its binary search.
 */
#include "input/CScriptedInput.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace selvane {

namespace {

constexpr int kMaxCoordinate = 1'000'000;

// Splits on spaces and tabs only; quotes are not treated specially here.
std::vector<std::string_view> splitWords(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t pos = 0;
    while (pos < line.size()) {
        while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
        const std::size_t start = pos;
        while (pos < line.size() && line[pos] != ' ' && line[pos] != '\t') ++pos;
        if (pos > start) words.push_back(line.substr(start, pos - start));
    }
    return words;
}

// The whole word must be a number in range: "12x" and "+5" are rejected, since from_chars accepts
// no leading plus.
template <typename T>
std::optional<T> parseNumber(std::string_view word, T low, T high) {
    T value{};
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc{} || end != word.data() + word.size() || value < low || value > high) return std::nullopt;
    return value;
}

// Only ASCII letters change.
std::string upper(std::string_view word) {
    std::string result(word);
    for (char& c : result) {
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    }
    return result;
}

// The rest of the line after the first `skip` words, trimmed; a string in
// double quotes keeps what is inside them.
std::string_view restOfLine(std::string_view line, int skip) {
    std::size_t pos = 0;
    for (int word = 0; word < skip; ++word) {
        while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
        while (pos < line.size() && line[pos] != ' ' && line[pos] != '\t') ++pos;
    }
    std::string_view rest = line.substr(pos);
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.remove_suffix(1);
    // Quotes are stripped only when both ends have one; a lone '"' is kept.
    if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') rest = rest.substr(1, rest.size() - 2);
    return rest;
}

// Names are tried first, then a single letter or digit as its character code ("7" gives 55, not
// 7), then F1-F12 as 112-123, then any number 1-255, so codes below 10 need two digits such as
// "05". "F13" fails both F and number parsing.
std::optional<int> parseKey(std::string_view word) {
    static constexpr std::pair<std::string_view, int> kNames[] = {
        {"RETURN", 13}, {"ESCAPE", 27}, {"SPACE", 32}, {"SHIFT", 16}, {"CONTROL", 17}, {"MENU", 18},
        {"UP", 38},     {"DOWN", 40},   {"LEFT", 37},  {"RIGHT", 39},
    };
    const std::string name = upper(word);
    for (const auto& [known, code] : kNames) {
        if (name == known) return code;
    }
    if (name.size() == 1 && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= '0' && name[0] <= '9'))) return name[0];
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F') {
        if (const auto n = parseNumber<int>(std::string_view(name).substr(1), 1, 12)) return 111 + *n;
    }
    if (name.size() >= 2) return parseNumber<int>(name, 1, 255);
    return std::nullopt;
}

}  // namespace

// Returns true on failure with "line N: reason" in error.
bool CScriptedInput::parse(std::string_view text, std::string& error) {
    std::vector<Action> actions;
    int lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        const auto newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        text = newline == std::string_view::npos ? std::string_view{} : text.substr(newline + 1);
        auto fail = [&](std::string_view reason) {
            error = "line " + std::to_string(lineNumber) + ": " + std::string(reason);
            return true;
        };
        // The length limit applies before comments are stripped.
        if (line.size() > kMaxLineLength) return fail("line too long");
        // A '#' anywhere starts a comment, inside TEXT strings too.
        if (const auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        // Allows CRLF line endings.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const auto words = splitWords(line);
        if (words.empty()) continue;
        if (words.size() < 2) return fail("expected FRAME ACTION");
        const auto frame = parseNumber<std::int64_t>(words[0], 0, kMaxFrame);
        if (!frame) return fail("bad frame number '" + std::string(words[0]) + "'");
        const std::string action = upper(words[1]);
        const std::size_t arguments = words.size() - 2;
        // The flag is set only for events whose x and y come from script coordinates.
        auto add = [&](std::int64_t at, PlatformEvent event, bool game = false) {
            actions.push_back({at, event, game});
        };
        auto point = [&](std::size_t first, int& x, int& y) {
            const auto px = parseNumber<int>(words[first], -kMaxCoordinate, kMaxCoordinate);
            const auto py = parseNumber<int>(words[first + 1], -kMaxCoordinate, kMaxCoordinate);
            if (!px || !py) return false;
            x = *px;
            y = *py;
            return true;
        };
        // A click is an optional move and the button down on the frame, then the up on the next
        // frame.
        if (action == "CLICK" || action == "RCLICK") {
            if (arguments != 0 && arguments != 2) return fail(action == "CLICK" ? "click takes X Y or nothing" : "rclick takes X Y or nothing");
            int x = 0, y = 0;
            if (arguments == 2) {
                if (!point(2, x, y)) return fail("bad coordinates");
                add(*frame, {.type = PlatformEventType::MouseMove, .x = x, .y = y}, true);
            }
            const int code = action == "CLICK" ? kVirtualKeyLeftButton : kVirtualKeyRightButton;
            // Each code gets its own synthetic source value.
            const int source = kSyntheticSourceBase + code;
            add(*frame, {.type = PlatformEventType::MouseButtonDown, .code = code, .source = source});
            add(*frame + 1, {.type = PlatformEventType::MouseButtonUp, .code = code, .source = source});
        } else if (action == "MOVE") {
            int x = 0, y = 0;
            if (arguments != 2) return fail("move takes X Y");
            if (!point(2, x, y)) return fail("bad coordinates");
            add(*frame, {.type = PlatformEventType::MouseMove, .x = x, .y = y}, true);
        } else if (action == "DOWN" || action == "UP" || action == "PRESS") {
            if (arguments != 1) return fail("expected one KEY");
            const auto code = parseKey(words[2]);
            if (!code) return fail("unknown key '" + std::string(words[2]) + "'");
            const int source = kSyntheticSourceBase + *code;
            // Codes 1, 2 and 4-6 are sent as mouse buttons, everything else as keys, 3 included.
            const bool isButton = *code == 1 || *code == 2 || (*code >= 4 && *code <= 6);
            const auto downType = isButton ? PlatformEventType::MouseButtonDown : PlatformEventType::KeyDown;
            const auto upType = isButton ? PlatformEventType::MouseButtonUp : PlatformEventType::KeyUp;
            if (action != "UP") add(*frame, {.type = downType, .code = *code, .source = source});
            // PRESS puts the up on the next frame; UP alone puts it on the given frame.
            if (action != "DOWN") add(*frame + (action == "PRESS" ? 1 : 0), {.type = upType, .code = *code, .source = source});
        } else if (action == "WHEEL") {
            const std::string direction = arguments == 1 ? upper(words[2]) : "";
            if (direction != "UP" && direction != "DOWN") return fail("wheel takes up or down");
            // One notch is plus or minus 120.
            add(*frame, {.type = PlatformEventType::MouseWheel, .wheelDelta = direction == "UP" ? 120 : -120});
        } else if (action == "TOUCH-DOWN" || action == "TOUCH-MOVE" || action == "TOUCH-UP") {
            const bool up = action == "TOUCH-UP";
            // TOUCH-UP may give the finger id alone, and then keeps the coordinates at -1, -1.
            if (arguments != 3 && !(up && arguments == 1)) return fail(std::string(words[1]) + " takes ID X Y");
            const auto finger = parseNumber<int>(words[2], 0, 1000);
            if (!finger) return fail("bad finger id '" + std::string(words[2]) + "'");
            int x = -1, y = -1;
            if (arguments == 3 && !point(3, x, y)) return fail("bad coordinates");
            const auto type = action == "TOUCH-DOWN" ? PlatformEventType::TouchDown
                              : up                   ? PlatformEventType::TouchUp
                                                     : PlatformEventType::TouchMove;
            add(*frame, {.type = type, .x = x, .y = y, .touchDevice = kScriptedTouchDevice, .finger = *finger},
                arguments == 3);
        } else if (action == "TEXT" || action == "COMPOSE") {
            // Taken from the line after comment stripping and CR removal; COMPOSE may be empty.
            const std::string_view typed = restOfLine(line, 2);
            if (action == "TEXT" && typed.empty()) return fail("text takes a STRING");
            PlatformEvent event{.type = action == "TEXT" ? PlatformEventType::TextInput : PlatformEventType::TextEditing};
            event.text = std::string(typed);
            // For a composition x carries the text's length in bytes.
            if (action == "COMPOSE") event.x = static_cast<int>(typed.size());
            add(*frame, std::move(event));
        } else if (action == "CLOSE") {
            if (arguments != 0) return fail("close takes no arguments");
            add(*frame, {.type = PlatformEventType::CloseRequested});
        } else {
            return fail("unknown action '" + std::string(words[1]) + "'");
        }
    }
    // The stable sort keeps file order within a frame: "6 MOVE 0 0" followed by "5 CLICK" gives
    // the frame-5 down, then the MOVE, then the click's frame-6 up.
    std::stable_sort(actions.begin(), actions.end(), [](const Action& a, const Action& b) { return a.frame < b.frame; });
    // Replaced only after every line has parsed.
    m_actions = std::move(actions);
    return false;
}

// Binary search finds the frame's first action, then the contiguous run is copied; a frame with
// none gives an empty vector.
std::vector<CScriptedInput::Action> CScriptedInput::actionsAt(std::int64_t frame) const {
    const auto first = std::lower_bound(m_actions.begin(), m_actions.end(), frame,
                                        [](const Action& a, std::int64_t f) { return a.frame < f; });
    std::vector<Action> result;
    for (auto it = first; it != m_actions.end() && it->frame == frame; ++it) result.push_back(*it);
    return result;
}

}  // namespace selvane
