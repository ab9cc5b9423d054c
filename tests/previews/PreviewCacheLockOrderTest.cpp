#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

#include "previews/PreviewCache.h"
#include "previews/PreviewTestSupport.h"

namespace vorsett::test {
namespace {

using PreviewCacheLockOrderTest = PreviewWorld;

// A lookup reads the window cache and then the tab cache. A store on the
// preview queue may move an image from one to the other under the state lock;
// a lookup that did not take the state lock could look into the window cache
// before the move and into the tab cache after it, and find nothing.
TEST_F(PreviewCacheLockOrderTest, ALookupWaitsForACompoundStoreAndFindsItsResult) {
    const WindowModel window = addWindow();
    const WindowModel tab = tabModel(window, 7, true);
    api.storeTabImage(tab.identity, solidImage(40, 30), now(), false);

    std::atomic<bool> started = false;
    std::atomic<bool> finished = false;
    std::optional<PreviewCache::Entry> found;
    std::thread reader;
    {
        auto held = api.holdStateLock();
        reader = std::thread([&] {
            started = true;
            found = cache->entry(tab.identity);
            finished = true;
        });
        while (!started) {
            std::this_thread::yield();
        }
        // Give a lookup that ignores the state lock every chance to finish.
        for (int round = 0; round < 10000 && !finished; ++round) {
            std::this_thread::yield();
        }
        EXPECT_FALSE(finished) << "the lookup ran while the state lock was held";
        api.moveTabEntryToWindowCacheLocked(tab.identity);
    }
    reader.join();
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(api.windowEntries().size(), 1u);
    EXPECT_TRUE(api.tabEntries().empty());
}

}  // namespace
}  // namespace vorsett::test
