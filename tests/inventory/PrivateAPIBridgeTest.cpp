#include "inventory/PrivateAPIBridge.h"

#include <gtest/gtest.h>

#include <vector>

#include "inventory/InventoryTestDesktop.h"

namespace vorsett {
namespace {

TEST(PrivateAPIBridgeTest, MakeKeyRecordBytes) {
    EventRecordBytes record = PrivateAPIBridge::makeKeyEventRecord(258);
    ASSERT_EQ(record.size(), 256u);
    std::array<uint8_t, 256> expected{};
    expected[0x04] = 0xF8;
    expected[0x08] = 0x01;
    const uint8_t timestamp[8] = {0x00, 0x00, 0x00, 0x00, 0x80, 0x4F, 0x12, 0x41};
    for (int i = 0; i < 8; ++i) {
        expected[0x20 + i] = timestamp[i];
        expected[0x28 + i] = timestamp[i];
    }
    expected[0x3A] = 0x10;
    expected[0x3C] = 0x02;
    expected[0x3D] = 0x01;
    EXPECT_EQ(record, expected);

    EventRecordBytes high = PrivateAPIBridge::makeKeyEventRecord(0xA1B2C3D4);
    EXPECT_EQ(high[0x3C], 0xD4);
    EXPECT_EQ(high[0x3F], 0xA1);
}

struct Calls {
    std::vector<std::string> names;
    ProcessSerialNumber psn{};
    WindowNumber window = 0;
    uint32_t options = 0;
    EventRecordBytes record{};
};

PrivateFunctionTable fullTable(Calls& calls, int32_t getStatus = 0, int32_t frontStatus = 0,
                               int32_t postStatus = 0) {
    PrivateFunctionTable table;
    table.getProcess = [&calls, getStatus](ProcessIdentifier pid, ProcessSerialNumber* psn) {
        calls.names.push_back("getProcess");
        psn->lowLongOfPSN = static_cast<uint32_t>(pid);
        return getStatus;
    };
    table.setFrontProcess = [&calls, frontStatus](const ProcessSerialNumber& psn,
                                                  WindowNumber window, uint32_t options) {
        calls.names.push_back("setFrontProcess");
        calls.psn = psn;
        calls.window = window;
        calls.options = options;
        return frontStatus;
    };
    table.postEvent = [&calls, postStatus](const ProcessSerialNumber&,
                                           const EventRecordBytes& record) {
        calls.names.push_back("postEvent");
        calls.record = record;
        return postStatus;
    };
    return table;
}

TEST(PrivateAPIBridgeTest, MakeWindowFrontAndKeyCallsInOrder) {
    Calls calls;
    PrivateAPIBridge bridge(fullTable(calls));
    EXPECT_TRUE(bridge.makeWindowFrontAndKey(42, 258));
    EXPECT_EQ(calls.names,
              (std::vector<std::string>{"getProcess", "setFrontProcess", "postEvent"}));
    EXPECT_EQ(calls.psn.lowLongOfPSN, 42u);
    EXPECT_EQ(calls.window, 258u);
    EXPECT_EQ(calls.options, 0x200u);
    EXPECT_EQ(calls.record, PrivateAPIBridge::makeKeyEventRecord(258));
}

TEST(PrivateAPIBridgeTest, FailuresAndMissingFunctionsAnswerFalse) {
    struct Case {
        const char* name;
        int32_t get, front, post;
        std::vector<std::string> expectedCalls;
    };
    const Case cases[] = {
        {"no process", -600, 0, 0, {"getProcess"}},
        {"front fails", 0, 1000, 0, {"getProcess", "setFrontProcess"}},
        {"post fails", 0, 0, 1, {"getProcess", "setFrontProcess", "postEvent"}},
    };
    for (const Case& c : cases) {
        Calls calls;
        PrivateAPIBridge bridge(fullTable(calls, c.get, c.front, c.post));
        EXPECT_FALSE(bridge.makeWindowFrontAndKey(1, 2)) << c.name;
        EXPECT_EQ(calls.names, c.expectedCalls) << c.name;
    }

    // Without the window-server functions nothing is called, and the window number still
    // comes from the accessibility function.
    Calls calls;
    PrivateFunctionTable withoutSkyLight = fullTable(calls);
    withoutSkyLight.setFrontProcess = nullptr;
    withoutSkyLight.postEvent = nullptr;
    withoutSkyLight.accessibilityWindow = [](const AXElement&, WindowNumber* number) {
        *number = 77;
        return AXError::success;
    };
    PrivateAPIBridge bridge(withoutSkyLight);
    EXPECT_FALSE(bridge.makeWindowFrontAndKey(1, 2));
    EXPECT_TRUE(calls.names.empty());
    EXPECT_EQ(bridge.windowID(AXElement()), 77u);
}

TEST(PrivateAPIBridgeTest, WindowIDAbsentOnErrorZeroOrMissingFunction) {
    EXPECT_EQ(PrivateAPIBridge(PrivateFunctionTable{}).windowID(AXElement()), std::nullopt);

    PrivateFunctionTable zero;
    zero.accessibilityWindow = [](const AXElement&, WindowNumber* number) {
        *number = 0;
        return AXError::success;
    };
    EXPECT_EQ(PrivateAPIBridge(zero).windowID(AXElement()), std::nullopt);

    PrivateFunctionTable failing;
    failing.accessibilityWindow = [](const AXElement&, WindowNumber* number) {
        *number = 5;
        return AXError::invalidUIElement;
    };
    EXPECT_EQ(PrivateAPIBridge(failing).windowID(AXElement()), std::nullopt);
}

class PrivateAPIBridgeDesktopTest : public ::testing::Test {
  protected:
    test::InventoryTestDesktop world;
    SimulatedDesktop& desktop = *world.desktop;
    ProcessIdentifier app = desktop.addApplication(ApplicationSpec{});
    WindowNumber back = desktop.addWindow(app, WindowSpec{});
    WindowNumber front = desktop.addWindow(app, WindowSpec{});
};

TEST_F(PrivateAPIBridgeDesktopTest, RaisesAndKeysOneWindowOfTheDesktop) {
    PrivateAPIBridge bridge(desktop.privateFunctions()->resolve());
    EXPECT_EQ(bridge.windowID(desktop.windowElement(back)), back);
    desktop.setWindowNumberReadable(back, false);
    EXPECT_EQ(bridge.windowID(desktop.windowElement(back)), std::nullopt);

    EXPECT_TRUE(bridge.makeWindowFrontAndKey(app, back));
    ASSERT_EQ(desktop.frontProcessCalls().size(), 1u);
    EXPECT_EQ(desktop.frontProcessCalls()[0].process, app);
    EXPECT_EQ(desktop.frontProcessCalls()[0].window, back);
    EXPECT_EQ(desktop.frontProcessCalls()[0].options, 0x200u);
    EXPECT_EQ(desktop.postedEventRecords(),
              std::vector<EventRecordBytes>{PrivateAPIBridge::makeKeyEventRecord(back)});
}

TEST_F(PrivateAPIBridgeDesktopTest, WithoutSkyLightOnlyWindowNumbersRemain) {
    desktop.setPrivateFunctionMissing("SkyLight");
    PrivateAPIBridge bridge(desktop.privateFunctions()->resolve());
    EXPECT_FALSE(bridge.makeWindowFrontAndKey(app, front));
    EXPECT_TRUE(desktop.frontProcessCalls().empty());
    EXPECT_TRUE(desktop.postedEventRecords().empty());
    EXPECT_EQ(bridge.windowID(desktop.windowElement(front)), front);
    EXPECT_FALSE(bridge.functions.isSymbolicHotKeyEnabled);

    desktop.setPrivateFunctionMissing("HIServices");
    EXPECT_EQ(PrivateAPIBridge(desktop.privateFunctions()->resolve())
                  .windowID(desktop.windowElement(front)),
              std::nullopt);
}

TEST(PrivateAPIBridgeSharedTest, ResolvedOncePerInstallation) {
    std::shared_ptr<const PrivateAPIBridge> first;
    {
        test::InventoryTestDesktop world;
        first = PrivateAPIBridge::shared();
        EXPECT_EQ(PrivateAPIBridge::shared(), first);
        world.desktop->setPrivateFunctionMissing("HIServices");
        EXPECT_TRUE(PrivateAPIBridge::shared()->functions.accessibilityWindow);
    }
    test::InventoryTestDesktop other;
    ProcessIdentifier app = other.desktop->addApplication(ApplicationSpec{});
    WindowNumber window = other.desktop->addWindow(app, WindowSpec{});
    std::shared_ptr<const PrivateAPIBridge> second = PrivateAPIBridge::shared();
    EXPECT_NE(second, first);
    EXPECT_EQ(second->windowID(other.desktop->windowElement(window)), window);
}

}  // namespace
}  // namespace vorsett
