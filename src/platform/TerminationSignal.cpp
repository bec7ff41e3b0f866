/*
 * The handler only stores a sig_atomic_t flag, which is safe inside a signal handler; the frame
 * loop polls it.
 */
#include "platform/TerminationSignal.h"

#include <csignal>

namespace selvane {

namespace {
volatile std::sig_atomic_t g_requested = 0;

extern "C" void onTerminationSignal(int) { g_requested = 1; }
}  // namespace

void installTerminationHandlers() {
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    // sa_flags stays zero, so interrupted system calls are not restarted.
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

bool terminationRequested() { return g_requested != 0; }

void clearTerminationRequest() { g_requested = 0; }

}  // namespace selvane
