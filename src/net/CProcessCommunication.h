#pragma once

#include <semaphore.h>

#include <cstddef>
#include <deque>
#include <string>

namespace selvane {

// The log channel to the debugging tool: one shared-memory block that holds
// one message at a time (a 32-bit little-endian length, then the bytes), a
// "server" semaphore the engine posts when a message is there and a "client"
// semaphore the tool posts when it has taken it. The tool makes all three;
// the engine only opens them (never creates), and only when the block
// belongs to this user, so another user's block is never written to.
//
// Names (POSIX): "/Selvane_Debug_map", "/Selvane_Debug_server",
// "/Selvane_Debug_client".
class CProcessCommunication {
public:
    static constexpr const char* kDefaultName = "/Selvane_Debug";

    explicit CProcessCommunication(const std::string& name = kDefaultName);
    ~CProcessCommunication();
    CProcessCommunication(const CProcessCommunication&) = delete;
    CProcessCommunication& operator=(const CProcessCommunication&) = delete;

    bool isOpen() const { return m_open; }
    // True on failure (the channel is not open). A text longer than the
    // block holds goes as several messages, in order.
    bool send(const std::string& bytes);
    // Delivers the next waiting message once the tool has taken the last.
    bool poll();

private:
    bool write(const std::string& bytes);

    bool m_open = false;
    bool m_inFlight = false;
    int m_fd = -1;
    void* m_map = nullptr;
    std::size_t m_size = 0;
    sem_t* m_server = SEM_FAILED;
    sem_t* m_client = SEM_FAILED;
    std::deque<std::string> m_pending;
};

}  // namespace selvane
