/*
 * Opens a shared-memory block and two named semaphores that another process has made, and passes
 * messages through them one at a time. send() cuts text into pieces that fit the block and queues
 * them. write() puts one piece in the block and posts the server semaphore. poll() checks the
 * client semaphore without waiting and writes the next piece once the last has been taken;
 * m_inFlight marks a piece not yet taken.
 */
#include "net/CProcessCommunication.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace selvane {

CProcessCommunication::CProcessCommunication(const std::string& name) {
    m_fd = shm_open((name + "_map").c_str(), O_RDWR | O_CLOEXEC, 0);
    if (m_fd < 0) return;
    struct stat info{};
    // A block of 4 bytes or less has no room after the length prefix.
    if (fstat(m_fd, &info) != 0 || info.st_uid != geteuid() || info.st_size <= 4) return;
    m_size = std::size_t(info.st_size);
    m_map = mmap(nullptr, m_size, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, 0);
    if (m_map == MAP_FAILED) {
        m_map = nullptr;
        return;
    }
    m_server = sem_open((name + "_server").c_str(), 0);
    m_client = sem_open((name + "_client").c_str(), 0);
    // The destructor releases whatever part of the setup succeeded.
    m_open = m_server != SEM_FAILED && m_client != SEM_FAILED;
}

CProcessCommunication::~CProcessCommunication() {
    if (m_server != SEM_FAILED) sem_close(m_server);
    if (m_client != SEM_FAILED) sem_close(m_client);
    if (m_map) munmap(m_map, m_size);
    if (m_fd >= 0) close(m_fd);
}

bool CProcessCommunication::write(const std::string& bytes) {
    const std::uint32_t length = std::uint32_t(bytes.size());
    auto* block = static_cast<unsigned char*>(m_map);
    // Least significant byte first: 300 gives 2C 01 00 00.
    for (int i = 0; i < 4; ++i) block[i] = std::uint8_t(length >> (8 * i));
    std::memcpy(block + 4, bytes.data(), bytes.size());
    m_inFlight = true;
    return sem_post(m_server) != 0;
}

bool CProcessCommunication::send(const std::string& bytes) {
    if (!m_open) return true;
    const std::size_t room = m_size - 4;
    // With 100 bytes of room, 250 bytes become pieces of 100, 100 and 50; an empty text still
    // queues one empty piece.
    for (std::size_t offset = 0; offset < bytes.size() || offset == 0; offset += room) {
        m_pending.push_back(bytes.substr(offset, room));
        if (bytes.empty()) break;
    }
    if (!m_inFlight) {
        const std::string next = std::move(m_pending.front());
        m_pending.pop_front();
        return write(next);
    }
    return false;
}

bool CProcessCommunication::poll() {
    if (!m_open) return true;
    if (m_inFlight) {
        if (sem_trywait(m_client) != 0) return false;
        m_inFlight = false;
    }
    if (!m_pending.empty()) {
        const std::string next = std::move(m_pending.front());
        m_pending.pop_front();
        return write(next);
    }
    return false;
}

}  // namespace selvane
