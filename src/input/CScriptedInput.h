#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/PlatformEvent.h"

namespace selvane {

// Scripted input for automated runs: one event per line, "FRAME ACTION
// [ARGS]", '#' starts a comment. Frames count from 0 at the first frame
// update; the events of frame n reach the window before update n, as if the
// player had acted just then. Actions:
//   click [X Y]  rclick [X Y]   button pushed on that frame, released on the next
//   move X Y                    pointer to game coordinates X, Y
//   down KEY  up KEY  press KEY (press: down, then up on the next frame)
//   wheel up|down               one notch
//   touch-down ID X Y           finger ID (0-1000) lands at game coordinates X, Y
//   touch-move ID X Y           finger ID moves
//   touch-up ID [X Y]           finger ID lifts
//   close                       the window's close button
//   text STRING                 the player commits STRING (UTF-8) to the open
//                               text entry, as typed or from the input method
//   compose STRING              the input method's composition becomes STRING
//                               (compose "" ends it without committing)
// STRING is the rest of the line; in double quotes it keeps its outer
// blanks. It cannot hold '#', which starts the comment.
// KEY is a virtual-key name (RETURN ESCAPE SPACE SHIFT CONTROL MENU UP DOWN
// LEFT RIGHT F1-F12 A-Z 0-9) or an input code of two or more digits (01 is
// the left button: a single digit names the digit key).
class CScriptedInput {
public:
    struct Action {
        std::int64_t frame = 0;
        PlatformEvent event;
        bool gameCoordinates = false;  // event.x, y are game coordinates to convert
    };

    // Replaces the script with the parsed text. Returns true on failure with
    // "line N: reason" in `error`; nothing is kept then.
    bool parse(std::string_view text, std::string& error);

    // The actions of one frame in file order (moves before the button of the
    // same click).
    std::vector<Action> actionsAt(std::int64_t frame) const;
    const std::vector<Action>& actions() const { return m_actions; }
    bool empty() const { return m_actions.empty(); }

    static constexpr std::int64_t kMaxFrame = 1'000'000'000'000;
    static constexpr std::size_t kMaxLineLength = 4096;

private:
    std::vector<Action> m_actions;  // sorted by frame, file order kept within a frame
};

}  // namespace selvane
