#include <gtest/gtest.h>

#include <atomic>

#include "platform/ThreadRuntime.h"
#include "platform/sim/DesktopBuilder.h"

namespace vorsett {
namespace {

// The tracker reads other applications from its own queue while the world
// changes and notifications arrive on the main thread.
TEST(SimulatedDesktopThreadsTest, WorkerReadsWhileTheWorldChangesAndNotificationsReachMain) {
    auto runtime = std::make_shared<ThreadRuntime>();
    ScopedInstall<Runtime> install(runtime);
    DesktopBuilder builder;
    builder.app("com.example.App", "App").window("first");
    auto desktop = builder.build(runtime);
    ProcessIdentifier pid = *desktop->processNamed("com.example.App");
    auto ax = desktop->accessibility();

    std::atomic<int> created{0};
    std::atomic<int> offMain{0};
    auto owner = std::make_shared<int>(0);
    auto observer =
        ax->createObserver(pid, [&](AXObserver&, const AXElement&, const std::string& name,
                                    const std::weak_ptr<void>& context) {
              if (!runtime->mainQueue()->isCurrent()) {
                  ++offMain;
              }
              if (context.lock() && name == "AXWindowCreated") {
                  ++created;
              }
          }).observer;
    ASSERT_TRUE(observer);
    observer->attachToMainRunLoop();
    ASSERT_EQ(observer->addNotification(ax->applicationElement(pid), "AXWindowCreated", owner),
              AXError::success);

    std::atomic<bool> stop{false};
    std::atomic<int> unexpected{0};
    std::atomic<bool> finished{false};
    auto worker = runtime->makeQueue("reader", QualityOfService::userInitiated);
    worker->async([&] {
        while (!stop.load()) {
            auto windows = ax->copyAttributeValue(ax->applicationElement(pid), "AXWindows");
            if (windows.error != AXError::success) {
                ++unexpected;
                continue;
            }
            for (const auto& item : *windows.value->get<AXArray>()) {
                auto title = ax->copyAttributeValue(*item.get<AXElement>(), "AXTitle");
                // A window may close between the two reads.
                if (title.error != AXError::success && title.error != AXError::invalidUIElement) {
                    ++unexpected;
                }
            }
        }
        finished.store(true);
    });

    constexpr int rounds = 200;
    for (int i = 0; i < rounds; ++i) {
        WindowSpec spec;
        spec.title = "window " + std::to_string(i);
        WindowNumber number = desktop->openWindow(pid, spec);
        desktop->moveWindow(number, Point{double(i), double(i)});
        if (i % 2 == 0) {
            desktop->closeWindow(number);
        }
    }
    EXPECT_TRUE(runtime->runMainUntil([&] { return created.load() == rounds; }, 30));
    stop.store(true);
    EXPECT_TRUE(runtime->runMainUntil([&] { return finished.load(); }, 30));
    EXPECT_EQ(created.load(), rounds);
    EXPECT_EQ(offMain.load(), 0);
    EXPECT_EQ(unexpected.load(), 0);
    EXPECT_EQ(desktop->windowsOf(pid).size(), 1u + rounds / 2);
}

}  // namespace
}  // namespace vorsett
