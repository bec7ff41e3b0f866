#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

namespace selvane {

class CImageLoaders;
class IGraphicsRenderer;
class ISurface;

// Shares decoded images by name. A surface is queued (waiting for the loader
// thread), in use (one count per holder), cached (nobody holds it; kept while
// the byte budget allows) or gone. A surface loaded in the background enters
// in use with one hold on behalf of the request; releaseName gives it back.
class CSurfaceManager {
public:
    using SurfacePtr = std::shared_ptr<ISurface>;

    CSurfaceManager(std::shared_ptr<IGraphicsRenderer> renderer, std::shared_ptr<CImageLoaders> loaders,
                    std::int64_t budget);
    ~CSurfaceManager();
    CSurfaceManager(const CSurfaceManager&) = delete;
    CSurfaceManager& operator=(const CSurfaceManager&) = delete;

    SurfacePtr getSurface(const std::string& name) { return getSurface(name, false); }
    // Empty when the load failed or, with async, when the name was queued.
    SurfacePtr getSurface(const std::string& name, bool async);
    void releaseName(const std::string& name);
    void release(const SurfacePtr& surface);
    // A handle on a surface counted once for the caller by getSurface: copies
    // of the handle share that one count, which goes back to the manager when
    // the last copy is dropped (then the cache budget decides whether the
    // image stays). A layer's pages hold such handles, so deleting or
    // replacing a layer gives its image back once no page shows it.
    static SurfacePtr holdUntilDropped(const std::shared_ptr<CSurfaceManager>& manager, SurfacePtr surface);
    // Takes a held surface out of the manager's keeping, for a holder about to
    // change its pixels: its name loads afresh and its bytes are no longer
    // counted.
    void detach(const SurfacePtr& surface);
    // A file was written: whatever was decoded from it under any spelling the
    // loaders accept (case, "\\" or "/", with or without a loader's
    // extension) is never handed out again; holders keep their copy.
    void fileChanged(const std::string& name);
    void dropCached(const std::string& name);
    void dropCached(const SurfacePtr& surface);
    void clearCache();
    void startLoader();
    void stopLoader();
    void clearLoadQueue();
    bool isQueued(const std::string& name);
    bool isLoading();
    int getUseCount(const SurfacePtr& surface);
    std::unordered_map<std::string, SurfacePtr> inUse();
    std::unordered_map<std::string, SurfacePtr> cached();
    void evict();
    // Bytes held, in use or cached.
    std::int64_t totalBytes();

private:
    struct Request {
        std::string name;
        SurfacePtr surface;
    };

    void loaderLoop();
    void evictLocked();
    void releaseLocked(const SurfacePtr& surface);
    void registerLocked(const std::string& name, const SurfacePtr& surface);
    void dropCachedLocked(const std::string& name);
    // Queue position of the name, or -1.
    std::ptrdiff_t findQueuedLocked(const std::string& name) const;
    void forgetLocked(const SurfacePtr& surface);
    // The file a name reads, for comparing spellings.
    std::string fileKey(const std::string& name) const;

    std::shared_ptr<IGraphicsRenderer> m_renderer;
    std::shared_ptr<CImageLoaders> m_loaders;
    const std::int64_t m_budget;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::thread m_thread;
    bool m_stop = false;
    // The request the loader thread is decoding; only it is waited for, any
    // other queued request is taken over by a synchronous caller.
    const ISurface* m_decoding = nullptr;

    std::int64_t m_total = 0;
    std::unordered_map<std::string, SurfacePtr> m_inUse;
    // The name each held surface was loaded under; empty once its file was
    // written over, so that its release forgets it instead of caching it.
    std::unordered_map<const ISurface*, std::string> m_names;
    std::unordered_map<const ISurface*, int> m_useCounts;
    // The size each held surface was counted with, so that a surface re-created
    // by its holder can never drive the total below zero.
    std::unordered_map<const ISurface*, std::int64_t> m_sizes;
    std::unordered_map<std::string, SurfacePtr> m_cache;
    std::deque<std::string> m_cacheOrder;
    std::deque<Request> m_queue;
};

}  // namespace selvane
