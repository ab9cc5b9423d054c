#include <cstring>

#include "platform/sim/SimulatedDesktopFixture.h"

namespace vorsett {
namespace {

class SimulatedPrivateFunctionsTest : public SimulatedDesktopTest {
  protected:
    // The make-key record the window server understands.
    static EventRecordBytes makeKeyRecord(WindowNumber window) {
        EventRecordBytes record{};
        record[0x04] = 0xF8;
        record[0x08] = 0x01;
        double stamp = 300000.0;
        std::uint64_t bits;
        std::memcpy(&bits, &stamp, sizeof bits);
        for (int i = 0; i < 8; ++i) {
            record[0x20 + i] = static_cast<std::uint8_t>(bits >> (8 * i));
            record[0x28 + i] = static_cast<std::uint8_t>(bits >> (8 * i));
        }
        record[0x3A] = 0x10;
        for (int i = 0; i < 4; ++i) {
            record[0x3C + i] = static_cast<std::uint8_t>(window >> (8 * i));
        }
        return record;
    }
};

TEST_F(SimulatedPrivateFunctionsTest, FrontAndKeyBringsTheChosenWindowOfAnotherProcessForward) {
    DesktopBuilder builder;
    builder.app("com.example.A", "A")
        .window("a")
        .app("com.example.B", "B")
        .window("b1")
        .window("b2");
    auto desktop = build(builder);
    PrivateFunctionTable table = desktop->privateFunctions()->resolve();
    ProcessIdentifier b = *desktop->processNamed("com.example.B");
    WindowNumber b2 = *desktop->windowTitled("b2");

    ProcessSerialNumber psn;
    ASSERT_EQ(table.getProcess(b, &psn), 0);
    EXPECT_EQ(table.getProcess(4242, &psn), -600);
    ASSERT_EQ(table.getProcess(b, &psn), 0);
    ASSERT_EQ(table.setFrontProcess(psn, b2, 0x200), 0);
    EXPECT_EQ(desktop->frontmostProcess(), b);
    EXPECT_EQ(desktop->stackingOrder().front(), b2);
    // Only the make-key record changes the application's key window.
    EXPECT_EQ(desktop->focusedWindow(b), *desktop->windowTitled("b1"));
    EventRecordBytes garbage{};
    EXPECT_EQ(table.postEvent(psn, garbage), 0);
    EXPECT_EQ(desktop->focusedWindow(b), *desktop->windowTitled("b1"));
    ASSERT_EQ(table.postEvent(psn, makeKeyRecord(b2)), 0);
    EXPECT_EQ(desktop->focusedWindow(b), b2);

    ASSERT_EQ(desktop->frontProcessCalls().size(), 1u);
    EXPECT_EQ(desktop->frontProcessCalls()[0].options, 0x200u);
    EXPECT_EQ(desktop->postedEventRecords().back(), makeKeyRecord(b2));
    EXPECT_EQ(table.setFrontProcess(psn, *desktop->windowTitled("a"), 0x200), 1001);
}

TEST_F(SimulatedPrivateFunctionsTest, WindowNumbersOfElements) {
    DesktopBuilder builder;
    builder.app("com.example.A", "A").window("a").window("hidden number");
    auto desktop = build(builder);
    PrivateFunctionTable table = desktop->privateFunctions()->resolve();
    WindowNumber a = *desktop->windowTitled("a");
    WindowNumber number = 0;
    EXPECT_EQ(table.accessibilityWindow(desktop->windowElement(a), &number), AXError::success);
    EXPECT_EQ(number, a);
    WindowNumber other = *desktop->windowTitled("hidden number");
    desktop->setWindowNumberReadable(other, false);
    EXPECT_NE(table.accessibilityWindow(desktop->windowElement(other), &number), AXError::success);
    EXPECT_NE(table.accessibilityWindow(desktop->minimizeButtonElement(a), &number),
              AXError::success);
}

TEST_F(SimulatedPrivateFunctionsTest, MissingLibrariesAndSymbolsLeaveTheirFunctionsEmpty) {
    DesktopBuilder builder;
    builder.app("com.example.A", "A").window("a");
    auto desktop = build(builder);
    desktop->setPrivateFunctionMissing("SkyLight");
    PrivateFunctionTable table = desktop->privateFunctions()->resolve();
    EXPECT_TRUE(table.accessibilityWindow);
    EXPECT_TRUE(table.getProcess);
    EXPECT_FALSE(table.setFrontProcess);
    EXPECT_FALSE(table.postEvent);
    EXPECT_FALSE(table.setSymbolicHotKeyEnabled);
    EXPECT_FALSE(table.isSymbolicHotKeyEnabled);
    EXPECT_FALSE(table.getSymbolicHotKeyValue);

    desktop->setPrivateFunctionMissing("SkyLight", false);
    desktop->setPrivateFunctionMissing("_AXUIElementGetWindow");
    table = desktop->privateFunctions()->resolve();
    EXPECT_FALSE(table.accessibilityWindow);
    EXPECT_TRUE(table.postEvent);
}

TEST_F(SimulatedPrivateFunctionsTest, SymbolicHotKeys) {
    DesktopBuilder builder;
    auto desktop = build(builder);
    PrivateFunctionTable table = desktop->privateFunctions()->resolve();
    EXPECT_TRUE(table.isSymbolicHotKeyEnabled(1));
    EXPECT_EQ(table.setSymbolicHotKeyEnabled(1, false), 0);
    EXPECT_FALSE(table.isSymbolicHotKeyEnabled(1));
    std::uint16_t character = 0;
    std::uint16_t keyCode = 0;
    std::uint32_t modifiers = 0;
    EXPECT_EQ(table.getSymbolicHotKeyValue(1, &character, &keyCode, &modifiers), 0);
    EXPECT_EQ(keyCode, 48);
    EXPECT_EQ(modifiers, 0x100000u);
    EXPECT_NE(table.getSymbolicHotKeyValue(77, &character, &keyCode, &modifiers), 0);
    EXPECT_FALSE(table.isSymbolicHotKeyEnabled(77));
}

TEST_F(SimulatedPrivateFunctionsTest, TrustPromptsAndProcessFacts) {
    DesktopBuilder builder;
    builder.ownProcess(321).accessibilityTrusted(false);
    auto desktop = build(builder);
    auto ax = desktop->accessibility();
    EXPECT_FALSE(ax->isProcessTrusted());
    EXPECT_FALSE(ax->isProcessTrustedWithPrompt(false));
    EXPECT_EQ(desktop->accessibilityPromptCount(), 0);
    EXPECT_FALSE(ax->isProcessTrustedWithPrompt(true));
    EXPECT_EQ(desktop->accessibilityPromptCount(), 1);
    desktop->setAccessibilityTrusted(true);
    EXPECT_TRUE(ax->isProcessTrustedWithPrompt(true));
    EXPECT_EQ(desktop->accessibilityPromptCount(), 1);

    auto installation = desktop->install();
    ProcessInfo& info = Installed<ProcessInfo>::get();
    EXPECT_EQ(info.processIdentifier(), 321);
    EXPECT_EQ(Installed<Workspace>::get().runningApplication(321)->bundleIdentifier,
              "app.quorvell.Vorsett");
    desktop->simulatedProcessInfo().setEnvironment({{"XDG_CACHE_HOME", "/var/cache/me"}});
    EXPECT_EQ(info.cachesDirectory(), "/var/cache/me/vorsett");
    EXPECT_EQ(info.applicationSupportDirectory(), "/home/tester/.local/share/vorsett");
}

}  // namespace
}  // namespace vorsett
