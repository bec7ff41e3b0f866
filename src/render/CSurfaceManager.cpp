/*
 * Shares decoded images by name under one mutex, with a background thread for queued loads.
 * getSurface looks a name up in use, then in the cache, then in the queue, and otherwise decodes
 * it at once or queues it. The loader thread decodes the queue's front without the lock. Holds are
 * counted per surface, and the last release caches or forgets it. m_total is the sum of the sizes
 * in m_sizes, and every *Locked method expects m_mutex to be held.
 */
#include "render/CSurfaceManager.h"

#include "render/CImageLoaders.h"
#include "render/IGraphicsRenderer.h"
#include "render/ISurface.h"

#include <algorithm>
#include <vector>

namespace selvane {

CSurfaceManager::CSurfaceManager(std::shared_ptr<IGraphicsRenderer> renderer, std::shared_ptr<CImageLoaders> loaders,
                                 std::int64_t budget)
    : m_renderer(std::move(renderer))
    , m_loaders(std::move(loaders))
    , m_budget(budget)
{
    startLoader();
}

CSurfaceManager::~CSurfaceManager()
{
    stopLoader();
}

CSurfaceManager::SurfacePtr CSurfaceManager::getSurface(const std::string& name, bool async)
{
    std::unique_lock lock(m_mutex);
    // A loop, not a recursive call under a lock held twice: waiting for the
    // loader thread must release the lock completely.
    for (;;) {
        if (auto found = m_inUse.find(name); found != m_inUse.end()) {
            ++m_useCounts[found->second.get()];
            return found->second;
        }
        // A cached surface goes back into use with count 1. Its size stayed in m_sizes while it
        // was cached, so m_total does not change.
        if (auto found = m_cache.find(name); found != m_cache.end()) {
            SurfacePtr surface = found->second;
            m_cache.erase(found);
            m_cacheOrder.erase(std::find(m_cacheOrder.begin(), m_cacheOrder.end(), name));
            m_inUse[name] = surface;
            m_names[surface.get()] = name;
            m_useCounts[surface.get()] = 1;
            return surface;
        }
        evictLocked();
        const std::ptrdiff_t queued = findQueuedLocked(name);
        if (queued >= 0) {
            if (async)
                return {};
            // The loader thread wakes every waiter whatever the outcome of its
            // decode (success, failure, cancellation), so this cannot hang on a
            // load that failed.
            if (m_queue[std::size_t(queued)].surface.get() == m_decoding) {
                // Only the request being decoded is waited for. After waking, the loop looks
                // again, since the result may now be in use or the request gone.
                m_changed.wait(lock);
                continue;
            }
            // Any other queued request is taken off the queue and decoded right here, so the
            // loader thread never sees it.
            m_queue.erase(m_queue.begin() + queued);
        } else if (async) {
            // An async request gets its surface now, so the loader thread only decodes into it.
            SurfacePtr surface = m_renderer->createSurface();
            if (!surface)
                return {};
            m_queue.push_back({name, std::move(surface)});
            m_changed.notify_all();
            return {};
        }
        break;
    }
    // The decode runs with the mutex held, so every other call and the loader's bookkeeping wait
    // until it ends.
    SurfacePtr surface = m_renderer->createSurface();
    if (!surface || m_loaders->loadFile(*surface, name))
        return {};
    registerLocked(name, surface);
    return surface;
}

void CSurfaceManager::releaseName(const std::string& name)
{
    std::lock_guard lock(m_mutex);
    const std::ptrdiff_t queued = findQueuedLocked(name);
    if (queued >= 0) {
        m_queue.erase(m_queue.begin() + queued);
        m_changed.notify_all();
        return;
    }
    if (auto found = m_inUse.find(name); found != m_inUse.end())
        releaseLocked(SurfacePtr(found->second));
}

void CSurfaceManager::release(const SurfacePtr& surface)
{
    std::lock_guard lock(m_mutex);
    releaseLocked(surface);
}

void CSurfaceManager::releaseLocked(const SurfacePtr& surface)
{
    auto count = m_useCounts.find(surface.get());
    if (count == m_useCounts.end() || --count->second > 0)
        return;
    const std::string name = m_names[surface.get()];
    m_useCounts.erase(count);
    m_names.erase(surface.get());
    if (name.empty()) {
        // Its file was written over while it was shown: never served again.
        forgetLocked(surface);
        return;
    }
    m_inUse.erase(name);
    // Over budget, the surface is forgotten instead of cached. With a budget of 100, a total of
    // 120 forgets it and a total of 80 caches it as the newest entry.
    if (m_budget < m_total) {
        forgetLocked(surface);
        return;
    }
    dropCachedLocked(name);
    m_cache[name] = surface;
    m_cacheOrder.push_back(name);
}

CSurfaceManager::SurfacePtr CSurfaceManager::holdUntilDropped(const std::shared_ptr<CSurfaceManager>& manager,
                                                              SurfacePtr surface)
{
    if (!manager || !surface)
        return surface;
    ISurface* const raw = surface.get();
    // The deleter keeps the surface alive, so its address cannot be reused by
    // another image while the count it gives back is still outstanding.
    return SurfacePtr(raw, [manager = std::weak_ptr<CSurfaceManager>(manager), surface = std::move(surface)](ISurface*) {
        if (const auto owner = manager.lock())
            owner->release(surface);
    });
}

void CSurfaceManager::detach(const SurfacePtr& surface)
{
    std::lock_guard lock(m_mutex);
    const auto name = m_names.find(surface.get());
    if (name == m_names.end())
        return;
    // The in-use entry is removed only if it still maps to this surface, since fileChanged may
    // have let the name load anew into another surface.
    if (const auto held = m_inUse.find(name->second); held != m_inUse.end() && held->second == surface)
        m_inUse.erase(held);
    m_names.erase(name);
    m_useCounts.erase(surface.get());
    // Later release calls find no count for it and do nothing.
    forgetLocked(surface);
}

std::string CSurfaceManager::fileKey(const std::string& name) const
{
    std::string key = name;
    for (char& c : key)
        c = c == '\\' ? '/' : (c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c);
    const std::size_t dot = key.rfind('.');
    // A dot followed by a slash belongs to a directory, not an extension, so "a.b/c" is kept
    // whole.
    if (dot == std::string::npos || key.find('/', dot) != std::string::npos || !m_loaders)
        return key;
    for (std::string extension : m_loaders->allExtensions()) {
        for (char& c : extension)
            c = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
        // With "psd" among the extensions, "img/bg.psd" becomes "img/bg". A suffix that no loader
        // lists stays part of the key.
        if (key.compare(dot + 1, std::string::npos, extension) == 0)
            return key.substr(0, dot);
    }
    return key;
}

void CSurfaceManager::fileChanged(const std::string& name)
{
    std::lock_guard lock(m_mutex);
    const std::string key = fileKey(name);
    std::vector<std::string> stale;
    for (const auto& entry : m_cache) {
        if (fileKey(entry.first) == key)
            stale.push_back(entry.first);
    }
    for (const auto& cachedName : stale)
        dropCachedLocked(cachedName);
    for (auto held = m_inUse.begin(); held != m_inUse.end();) {
        if (fileKey(held->first) != key) {
            ++held;
            continue;
        }
        // A held surface keeps its count and its bytes in the total. The cleared name makes its
        // last release forget it, and leaving m_inUse makes the next getSurface decode the file
        // anew.
        m_names[held->second.get()].clear();
        held = m_inUse.erase(held);
    }
}

void CSurfaceManager::registerLocked(const std::string& name, const SurfacePtr& surface)
{
    // If the name is already in use, the existing surface gets the count and the surface passed in
    // stays untracked.
    if (auto found = m_inUse.find(name); found != m_inUse.end()) {
        ++m_useCounts[found->second.get()];
        return;
    }
    dropCachedLocked(name);
    m_inUse[name] = surface;
    m_names[surface.get()] = name;
    m_useCounts[surface.get()] = 1;
    const auto size = std::int64_t(surface->getByteSize());
    m_sizes[surface.get()] = size;
    m_total += size;
}

void CSurfaceManager::forgetLocked(const SurfacePtr& surface)
{
    // Only sizes recorded by registerLocked are subtracted, so forgetting twice, or forgetting an
    // untracked surface, leaves m_total as it is.
    auto size = m_sizes.find(surface.get());
    if (size == m_sizes.end())
        return;
    m_total -= size->second;
    m_sizes.erase(size);
}

void CSurfaceManager::dropCachedLocked(const std::string& name)
{
    auto found = m_cache.find(name);
    if (found == m_cache.end())
        return;
    forgetLocked(found->second);
    m_cache.erase(found);
    m_cacheOrder.erase(std::find(m_cacheOrder.begin(), m_cacheOrder.end(), name));
}

void CSurfaceManager::dropCached(const std::string& name)
{
    std::lock_guard lock(m_mutex);
    dropCachedLocked(name);
}

void CSurfaceManager::dropCached(const SurfacePtr& surface)
{
    std::lock_guard lock(m_mutex);
    auto found = std::find_if(m_cache.begin(), m_cache.end(),
                              [&](const auto& entry) { return entry.second == surface; });
    if (found != m_cache.end())
        dropCachedLocked(std::string(found->first));
}

void CSurfaceManager::clearCache()
{
    std::lock_guard lock(m_mutex);
    for (const auto& entry : m_cache)
        forgetLocked(entry.second);
    m_cache.clear();
    m_cacheOrder.clear();
}

void CSurfaceManager::evict()
{
    std::lock_guard lock(m_mutex);
    evictLocked();
}

void CSurfaceManager::evictLocked()
{
    // Oldest entries go first. With a budget of 100, a total of 150 and cached entries of 30 then
    // 40 bytes, both are dropped and the total stops at 80.
    while (m_total > m_budget && !m_cacheOrder.empty())
        dropCachedLocked(std::string(m_cacheOrder.front()));
}

std::ptrdiff_t CSurfaceManager::findQueuedLocked(const std::string& name) const
{
    auto found = std::find_if(m_queue.begin(), m_queue.end(), [&](const Request& r) { return r.name == name; });
    return found == m_queue.end() ? -1 : found - m_queue.begin();
}

void CSurfaceManager::startLoader()
{
    std::lock_guard lock(m_mutex);
    if (m_thread.joinable())
        return;
    m_stop = false;
    m_thread = std::thread([this] { loaderLoop(); });
    m_changed.notify_all();
}

void CSurfaceManager::stopLoader()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the lock and joined outside it, because the loader thread must take the lock
        // again to see m_stop and leave.
        m_stop = true;
        m_changed.notify_all();
    }
    if (m_thread.joinable())
        m_thread.join();
    m_thread = std::thread();
}

void CSurfaceManager::loaderLoop()
{
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
        if (m_queue.empty()) {
            m_changed.wait(lock);
            continue;
        }
        // The request is copied, so its surface outlives a cancel or clearLoadQueue that runs
        // while the lock is released for the decode.
        const Request request = m_queue.front();
        m_decoding = request.surface.get();
        lock.unlock();
        const bool failed = m_loaders->loadFile(*request.surface, request.name);
        lock.lock();
        m_decoding = nullptr;
        // A request cancelled or cleared while decoding is no longer at the
        // front (or the front is a newer request for the same name with its own
        // surface): its result is discarded.
        if (!m_queue.empty() && m_queue.front().surface == request.surface) {
            m_queue.pop_front();
            // A failed decode only leaves the queue, so its name can be asked for again.
            if (!failed)
                registerLocked(request.name, request.surface);
        }
        m_changed.notify_all();
    }
}

void CSurfaceManager::clearLoadQueue()
{
    std::lock_guard lock(m_mutex);
    // A decode in progress is not stopped. Its result is discarded when it ends, because the front
    // no longer matches.
    m_queue.clear();
    m_changed.notify_all();
}

bool CSurfaceManager::isQueued(const std::string& name)
{
    std::lock_guard lock(m_mutex);
    return findQueuedLocked(name) >= 0;
}

bool CSurfaceManager::isLoading()
{
    std::lock_guard lock(m_mutex);
    return !m_queue.empty();
}

int CSurfaceManager::getUseCount(const SurfacePtr& surface)
{
    std::lock_guard lock(m_mutex);
    auto found = m_useCounts.find(surface.get());
    return found == m_useCounts.end() ? 0 : found->second;
}

std::unordered_map<std::string, CSurfaceManager::SurfacePtr> CSurfaceManager::inUse()
{
    std::lock_guard lock(m_mutex);
    return m_inUse;
}

std::unordered_map<std::string, CSurfaceManager::SurfacePtr> CSurfaceManager::cached()
{
    std::lock_guard lock(m_mutex);
    return m_cache;
}

std::int64_t CSurfaceManager::totalBytes()
{
    std::lock_guard lock(m_mutex);
    return m_total;
}

}  // namespace selvane
