#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace selvane {

// Runs save writes (compressing, writing, fsync, rename) away from the frame
// thread, one after another in the order they were posted, so that the frame
// never waits for the disk. Jobs report their own failures. Without a thread
// (`threaded` false) every job runs at once inside post.
class CSaveWriter {
public:
    using Job = std::function<void()>;

    explicit CSaveWriter(bool threaded = true);
    // Runs every job still queued before it returns.
    ~CSaveWriter();
    CSaveWriter(const CSaveWriter&) = delete;
    CSaveWriter& operator=(const CSaveWriter&) = delete;

    void post(Job job);
    // Returns once every job posted so far has finished.
    void drain();
    bool isThreaded() const { return m_thread.joinable(); }

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Job> m_jobs;
    bool m_busy = false;
    bool m_stopping = false;
    std::thread m_thread;
};

}  // namespace selvane
