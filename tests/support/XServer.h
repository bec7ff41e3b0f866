/*
 * Provides an X display for a test. A non-empty DISPLAY is used as it is. Otherwise the
 * constructor forks and runs Xvfb on a display number taken from the process id, then polls every
 * 100 ms, at most 50 times (about five seconds), for that display's socket, and sets DISPLAY once
 * the socket appears. The destructor stops, reaps and clears DISPLAY only for a server this object
 * started.
 */
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace selvane::test {

// An X server for the test: the one in DISPLAY (xvfb-run), else an Xvfb we
// start and stop ourselves. Without either the test is skipped.
class XServer {
public:
    XServer() {
        if (const char* display = std::getenv("DISPLAY"); display && *display) {
            m_ready = true;
            return;
        }
        // Numbers run from 90 to 189; pid 12345 gives ":135", so test processes running side by
        // side usually pick different displays.
        const int number = 90 + int(getpid() % 100);
        const std::string name = ":" + std::to_string(number);
        m_pid = fork();
        if (m_pid == 0) {
            execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", (char*)nullptr);
            // Reached only when exec fails; _exit skips the parent's atexit handlers and stream
            // flushing in the child.
            _exit(127);
        }
        if (m_pid < 0) return;
        const std::filesystem::path socket = "/tmp/.X11-unix/X" + std::to_string(number);
        for (int i = 0; i < 50 && !m_ready; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            int status = 0;
            // If Xvfb has already exited, waiting stops; m_pid is reset so the destructor does not
            // signal a process already reaped.
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                return;
            }
            m_ready = std::filesystem::exists(socket);
        }
        if (m_ready) setenv("DISPLAY", name.c_str(), 1);
    }
    ~XServer() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
            unsetenv("DISPLAY");
        }
    }
    bool ready() const { return m_ready; }

private:
    pid_t m_pid = -1;
    bool m_ready = false;
};

}  // namespace selvane::test
