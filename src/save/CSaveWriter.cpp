#include "save/CSaveWriter.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace selvane {

CSaveWriter::CSaveWriter(bool threaded) {
    if (threaded) m_thread = std::thread([this] { run(); });
}

CSaveWriter::~CSaveWriter() {
    if (!m_thread.joinable()) return;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void CSaveWriter::post(Job job) {
    if (!m_thread.joinable()) {
        job();
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void CSaveWriter::drain() {
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_jobs.empty() && !m_busy; });
}

void CSaveWriter::run() {
    // Serializing and deflating a save takes milliseconds of CPU; on a
    // machine with few cores the frame thread must win over it, so the
    // writer runs at a lower priority (a thread's own nice value on Linux).
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10);
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
        // Stopping still writes what was queued: those are the player's saves.
        if (m_jobs.empty()) return;
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        m_busy = true;
        lock.unlock();
        job();
        lock.lock();
        m_busy = false;
        if (m_jobs.empty()) m_idle.notify_all();
    }
}

}  // namespace selvane
