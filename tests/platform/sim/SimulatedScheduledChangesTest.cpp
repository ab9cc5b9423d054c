#include "platform/sim/SimulatedDesktopFixture.h"

namespace vorsett {
namespace {

class SimulatedScheduledChangesTest : public SimulatedDesktopTest {};

TEST_F(SimulatedScheduledChangesTest, AChangeComesWithTheFirstRequestAfterItsTimeOrOnTheMainQueue) {
    DesktopBuilder builder;
    auto desktop = build(builder);
    ApplicationSpec spec;
    spec.name = "Chat";
    ProcessIdentifier chat = desktop->addApplication(spec);
    WindowSpec window;
    window.title = "before";
    WindowNumber number = desktop->addWindow(chat, window);
    const AXElement element = desktop->windowElement(number);

    desktop->changeAfter(0.2, [&] { desktop->setTitle(number, "after"); });
    EXPECT_EQ(text(read(*desktop, element, "AXTitle")), "before");
    // A caller that waits on its own thread, as an activation polling a title does, sees
    // the change once its time has come, without the main queue running.
    runtime->sleep(0.2);
    EXPECT_EQ(text(read(*desktop, element, "AXTitle")), "after");

    int runs = 0;
    desktop->changeAfter(0.1, [&] { ++runs; });
    runtime->advance(0.5);
    EXPECT_EQ(runs, 1) << "on the main queue when nobody asks";
    read(*desktop, element, "AXTitle");
    EXPECT_EQ(runs, 1) << "and only once";
}

}  // namespace
}  // namespace vorsett
