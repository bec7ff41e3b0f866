/*
 * Tests CSurfaceManager, which hands out one shared surface per name, counts its holders, keeps
 * released surfaces in a byte-budgeted cache and can decode names on a loader thread. FakeLoaders
 * stands in for decoding. It counts each attempt per name and can hold a decode open, so the tests
 * can check what happens to requests that arrive while the loader thread is busy. Calls follow the
 * convention that a bool result of true means failure. Budgets and totalBytes are compared against
 * the 100 bytes of one fake surface.
 */
#include "FakeRenderer.h"

#include "render/CImageLoaders.h"
#include "render/CSurfaceManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <map>
#include <mutex>
#include <set>

namespace selvane {
namespace {

using namespace std::chrono_literals;

// Loads every name as a 5 × 5 surface of format 2 (100 bytes) without any
// file. Names in `failing` fail; names in `blocking` wait, once they have
// started, until open() lets them finish, so that a test can act while the
// loader thread is in the middle of a decode.
class FakeLoaders : public CImageLoaders {
public:
    // The base gets an empty file source; nothing reads from it because loadFile is overridden.
    FakeLoaders() : CImageLoaders(std::shared_ptr<IImageFileSource>()) {}

    bool loadFile(ISurface& surface, const std::string& name) override
    {
        std::unique_lock lock(m_mutex);
        // Counted before any blocking or failure, so loads() reports decode attempts, successful
        // or not.
        ++m_loads[name];
        if (m_blocking.count(name)) {
            m_started.insert(name);
            // Wakes waitUntilStarted; the wait below releases the mutex so open() can take it.
            m_changed.notify_all();
            m_changed.wait(lock, [&] { return m_open.count(name) != 0; });
        }
        // True reports failure here, as create does, and the surface is left uncreated.
        if (m_failing.count(name))
            return true;
        // 5 × 5 pixels at 4 bytes each for format 2 gives the 100 bytes of kSurfaceBytes.
        return surface.create(5, 5, 2, 0);
    }

    void block(const std::string& name)
    {
        std::lock_guard lock(m_mutex);
        m_blocking.insert(name);
    }
    void fail(const std::string& name)
    {
        std::lock_guard lock(m_mutex);
        m_failing.insert(name);
    }
    void open(const std::string& name)
    {
        std::lock_guard lock(m_mutex);
        m_open.insert(name);
        m_changed.notify_all();
    }
    void waitUntilStarted(const std::string& name)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_started.count(name) != 0; });
    }
    int loads(const std::string& name)
    {
        std::lock_guard lock(m_mutex);
        // operator[] inserts a zero for a name never loaded, so unseen names report 0.
        return m_loads[name];
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::set<std::string> m_blocking, m_failing, m_open, m_started;
    std::map<std::string, int> m_loads;
};

// Byte size of every fake surface: 5 × 5 × 4.
constexpr std::int64_t kSurfaceBytes = 100;

struct Fixture {
    explicit Fixture(std::int64_t budget)
        : loaders(std::make_shared<FakeLoaders>())
        , manager(std::make_shared<test::FakeRenderer>(), loaders, budget)
    {
    }
    // Declared before manager so it is initialised first; the manager's initialiser reads it.
    std::shared_ptr<FakeLoaders> loaders;
    CSurfaceManager manager;
};

void waitUntilIdle(CSurfaceManager& manager)
{
    // Polls for up to about five seconds, 5000 sleeps of 1 ms, before asserting.
    for (int i = 0; i < 5000 && manager.isLoading(); ++i)
        std::this_thread::sleep_for(1ms);
    ASSERT_FALSE(manager.isLoading());
}

// Runs a call that must not hang; a hang ends the test program with a clear
// message instead of stalling the whole test run.
template <class F>
auto withinTenSeconds(F call)
{
    auto future = std::async(std::launch::async, call);
    if (future.wait_for(10s) != std::future_status::ready) {
        std::fprintf(stderr, "surface manager call hung\n");
        // _Exit skips destructors; returning instead would block, because the destructor of a
        // future from std::async waits for the hung call.
        std::_Exit(1);
    }
    return future.get();
}

TEST(SurfaceManagerTest, AHeldSurfaceGoesBackWhenItsLastHandleIsDropped)
{
    auto manager = std::make_shared<CSurfaceManager>(std::make_shared<test::FakeRenderer>(),
                                                     std::make_shared<FakeLoaders>(), 1000);
    auto first = CSurfaceManager::holdUntilDropped(manager, manager->getSurface("bg"));
    const auto other = CSurfaceManager::holdUntilDropped(manager, manager->getSurface("bg"));
    auto copy = first;  // a second page showing the same layer
    // Two getSurface calls count two holds; copying a handle adds none, so the count only falls
    // when the last copy of a handle goes.
    EXPECT_EQ(manager->getUseCount(first), 2);
    first.reset();
    EXPECT_EQ(manager->getUseCount(copy), 2) << "the copy still holds";
    copy.reset();
    EXPECT_EQ(manager->getUseCount(other), 1);

    // A detached surface is its holder's own: it loads afresh by name and
    // dropping its handle gives nothing back.
    manager->detach(other);
    // Detaching takes the surface's bytes out of the manager's total.
    EXPECT_EQ(manager->totalBytes(), 0);
    EXPECT_NE(manager->getSurface("bg"), other);
    manager->releaseName("bg");

    // Handles may outlive the manager.
    auto late = CSurfaceManager::holdUntilDropped(manager, manager->getSurface("late"));
    manager.reset();
    // The surface is still readable after the manager is gone, 5 wide as FakeLoaders made it.
    EXPECT_EQ(late->getWidth(), 5);
    late.reset();
}

TEST(SurfaceManagerTest, SharesOneSurfacePerNameUntilEveryHolderReleases)
{
    Fixture f(1000);
    auto first = f.manager.getSurface("bg");
    auto second = f.manager.getSurface("bg");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(f.manager.getUseCount(first), 2);
    // The first release leaves one holder; only the last release moves the name from inUse to the
    // cache, where its 100 bytes still count toward totalBytes.
    f.manager.release(first);
    EXPECT_EQ(f.manager.inUse().count("bg"), 1u);
    f.manager.release(second);
    EXPECT_EQ(f.manager.inUse().count("bg"), 0u);
    EXPECT_EQ(f.manager.cached().count("bg"), 1u);
    EXPECT_EQ(f.manager.totalBytes(), kSurfaceBytes);

    EXPECT_EQ(f.manager.getSurface("bg"), first) << "a cached surface is handed out again";
    EXPECT_EQ(f.loaders->loads("bg"), 1);

    f.manager.release(std::make_shared<CSurface>());   // not ours: ignored
    // releaseName on a name with no holders leaves its cached surface alone; only dropCached
    // removes it and its bytes.
    f.manager.releaseName("bg");
    EXPECT_EQ(f.manager.cached().count("bg"), 1u);
    f.manager.dropCached(first);
    EXPECT_EQ(f.manager.totalBytes(), 0);
}

TEST(SurfaceManagerTest, BudgetZeroDropsAReleasedSurfaceAtOnce)
{
    // With a budget of 0 any released surface exceeds it, so nothing is cached and the next
    // request decodes again, making two loads.
    Fixture f(0);
    auto surface = f.manager.getSurface("bg");
    f.manager.release(surface);
    EXPECT_TRUE(f.manager.cached().empty());
    EXPECT_EQ(f.manager.totalBytes(), 0);
    f.manager.getSurface("bg");
    EXPECT_EQ(f.loaders->loads("bg"), 2);
}

TEST(SurfaceManagerTest, EvictsTheOldestCachedSurfacesWhenANewNameIsLoaded)
{
    Fixture f(250);
    auto a = f.manager.getSurface("a");
    auto b = f.manager.getSurface("b");
    auto c = f.manager.getSurface("c");
    f.manager.release(a);   // 300 bytes held, over budget: dropped, not cached
    EXPECT_EQ(f.manager.cached().count("a"), 0u);
    // After a is dropped 200 bytes are held, within 250, so b and then c stay cached.
    f.manager.release(b);
    f.manager.release(c);
    EXPECT_EQ(f.manager.cached().size(), 2u);

    f.manager.getSurface("d");   // 200 held before: nothing to evict yet
    EXPECT_EQ(f.manager.cached().size(), 2u);
    f.manager.getSurface("e");   // 300 held: the oldest cached, b, goes
    EXPECT_EQ(f.manager.cached().count("b"), 0u);
    EXPECT_EQ(f.manager.cached().count("c"), 1u);
    // c cached plus d and e held: 3 × 100.
    EXPECT_EQ(f.manager.totalBytes(), 3 * kSurfaceBytes);

    f.manager.clearCache();
    // clearCache drops only c; d and e are still held.
    EXPECT_EQ(f.manager.totalBytes(), 2 * kSurfaceBytes);
}

TEST(SurfaceManagerTest, FailedSynchronousLoadChangesNothing)
{
    Fixture f(1000);
    f.loaders->fail("missing");
    // A failed load returns null and leaves no holder and no bytes behind.
    EXPECT_EQ(f.manager.getSurface("missing"), nullptr);
    EXPECT_TRUE(f.manager.inUse().empty());
    EXPECT_EQ(f.manager.totalBytes(), 0);
}

TEST(SurfaceManagerTest, BackgroundLoadHoldsTheSurfaceForTheRequest)
{
    Fixture f(1000);
    f.loaders->block("bg");
    // A background request returns null at once; the repeat for the same name does not queue a
    // second decode.
    EXPECT_EQ(f.manager.getSurface("bg", true), nullptr);
    EXPECT_EQ(f.manager.getSurface("bg", true), nullptr);
    f.loaders->waitUntilStarted("bg");
    EXPECT_TRUE(f.manager.isLoading());
    // A name still counts as queued while its decode runs.
    EXPECT_TRUE(f.manager.isQueued("bg"));
    f.loaders->open("bg");
    waitUntilIdle(f.manager);
    EXPECT_EQ(f.loaders->loads("bg"), 1) << "queued once";

    auto surface = f.manager.getSurface("bg");
    ASSERT_NE(surface, nullptr);
    // The background request keeps one hold of its own, so with this call there are two.
    EXPECT_EQ(f.manager.getUseCount(surface), 2);
    f.manager.releaseName("bg");   // the request's hold
    EXPECT_EQ(f.manager.getUseCount(surface), 1);
    f.manager.release(surface);
    EXPECT_EQ(f.manager.cached().count("bg"), 1u);
}

TEST(SurfaceManagerTest, SynchronousRequestTakesOverANameWaitingBehindAnother)
{
    Fixture f(1000);
    f.loaders->block("first");
    f.manager.getSurface("first", true);
    f.manager.getSurface("second", true);
    f.loaders->waitUntilStarted("first");
    // The loader is stuck on "first", so the synchronous call must load "second" itself;
    // withinTenSeconds turns a hang on the queue into a failing exit.
    auto second = withinTenSeconds([&] { return f.manager.getSurface("second"); });
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(f.manager.isQueued("second"));
    // Taking over leaves a single hold, this call's, with none kept for the background request it
    // replaced.
    EXPECT_EQ(f.manager.getUseCount(second), 1);
    EXPECT_TRUE(f.manager.isQueued("first"));
    f.loaders->open("first");
    waitUntilIdle(f.manager);
    // The loader never decodes "second" again after the takeover.
    EXPECT_EQ(f.loaders->loads("second"), 1);
}

TEST(SurfaceManagerTest, CancelledOrClearedDecodesAreNotRegistered)
{
    // Runs once cancelling just "bg" with releaseName and once clearing the whole queue, both
    // while "bg" is mid-decode.
    for (bool clearQueue : {false, true}) {
        Fixture f(1000);
        f.loaders->block("bg");
        f.manager.getSurface("bg", true);
        f.manager.getSurface("other", true);
        f.loaders->waitUntilStarted("bg");
        if (clearQueue)
            f.manager.clearLoadQueue();
        else
            f.manager.releaseName("bg");
        f.loaders->open("bg");
        waitUntilIdle(f.manager);
        EXPECT_EQ(f.manager.inUse().count("bg"), 0u) << clearQueue;
        // Clearing the queue also drops "other", which had not started; cancelling only "bg" lets
        // "other" load and keep its 100 bytes.
        EXPECT_EQ(f.manager.inUse().count("other"), clearQueue ? 0u : 1u);
        EXPECT_EQ(f.manager.totalBytes(), clearQueue ? 0 : kSurfaceBytes);
    }
}

TEST(SurfaceManagerTest, FailedBackgroundLoadWakesAWaitingSynchronousRequest)
{
    Fixture f(1000);
    f.loaders->block("broken");
    f.loaders->fail("broken");
    f.manager.getSurface("broken", true);
    f.loaders->waitUntilStarted("broken");
    // Lets the blocked, failing decode finish only after the synchronous request below has had
    // time to start waiting for it.
    auto opener = std::async(std::launch::async, [&] {
        std::this_thread::sleep_for(50ms);
        f.loaders->open("broken");
    });
    auto surface = withinTenSeconds([&] { return f.manager.getSurface("broken"); });
    opener.get();
    // The failed background decode wakes the waiter, which retries, fails again and returns null.
    EXPECT_EQ(surface, nullptr);
    EXPECT_FALSE(f.manager.isLoading());
    EXPECT_EQ(f.loaders->loads("broken"), 2) << "the synchronous request tried once more itself";
}

TEST(SurfaceManagerTest, SynchronousRequestWaitsForTheDecodeInProgressAndShares)
{
    Fixture f(1000);
    f.loaders->block("bg");
    f.manager.getSurface("bg", true);
    f.loaders->waitUntilStarted("bg");
    auto opener = std::async(std::launch::async, [&] {
        std::this_thread::sleep_for(50ms);
        f.loaders->open("bg");
    });
    auto surface = withinTenSeconds([&] { return f.manager.getSurface("bg"); });
    opener.get();
    ASSERT_NE(surface, nullptr);
    // The waiting request shares the loader's result instead of decoding again; its hold plus the
    // background request's give 2.
    EXPECT_EQ(f.loaders->loads("bg"), 1);
    EXPECT_EQ(f.manager.getUseCount(surface), 2);
}

TEST(SurfaceManagerTest, StoppedLoaderLeavesQueuedNamesToSynchronousRequests)
{
    Fixture f(1000);
    // With the loader stopped, queued names stay queued, so isLoading stays true.
    f.manager.stopLoader();
    f.manager.getSurface("bg", true);
    EXPECT_TRUE(f.manager.isLoading());
    // The synchronous request loads the queued name itself rather than waiting for a loader that
    // is not running.
    auto surface = withinTenSeconds([&] { return f.manager.getSurface("bg"); });
    EXPECT_NE(surface, nullptr);
    f.manager.getSurface("later", true);
    f.manager.startLoader();
    waitUntilIdle(f.manager);
    // After startLoader the queued "later" is decoded and held for its request.
    EXPECT_EQ(f.manager.inUse().count("later"), 1u);
}

}  // namespace
}  // namespace selvane
