#pragma once

namespace selvane {

// SIGTERM and SIGINT only set a flag; the frame loop reads it and closes the
// window through the normal shutdown, without asking the game for a veto.
void installTerminationHandlers();
bool terminationRequested();
// Clears the flag (tests).
void clearTerminationRequest();

}  // namespace selvane
