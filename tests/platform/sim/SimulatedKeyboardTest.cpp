#include "platform/sim/SimulatedKeyboard.h"

#include <atomic>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "platform/VirtualRuntime.h"
#include "platform/sim/SimulatedDesktop.h"

namespace vorsett {
namespace {

// Runs a run loop on a thread of its own, as the event-tap thread does.
class LoopThread {
  public:
    explicit LoopThread(std::shared_ptr<RunLoopSource> source) {
        std::promise<std::shared_ptr<RunLoop>> started;
        auto future = started.get_future();
        thread_ = std::thread([&started, source, this] {
            auto loop = RunLoop::current();
            loop->addSource(source);
            started.set_value(loop);
            while (!done_) {
                loop->run();
            }
        });
        loop_ = future.get();
    }
    ~LoopThread() {
        done_ = true;
        loop_->stop();
        thread_.join();
    }
    std::shared_ptr<RunLoop> loop() const { return loop_; }

  private:
    std::atomic<bool> done_{false};
    std::shared_ptr<RunLoop> loop_;
    std::thread thread_;
};

KeyEvent key(KeyEvent::Type type, std::uint16_t keyCode, std::uint64_t flags = 0) {
    KeyEvent event;
    event.type = type;
    event.keyCode = keyCode;
    event.modifierFlags = flags;
    return event;
}

class SimulatedKeyboardTest : public ::testing::Test {
  protected:
    std::shared_ptr<VirtualRuntime> runtime = std::make_shared<VirtualRuntime>();
    std::shared_ptr<SimulatedDesktop> desktop = SimulatedDesktop::make(runtime);
    SimulatedKeyboard& keyboard = desktop->keyboard();
    const std::uint64_t mask = eventMaskBit(10) | eventMaskBit(11) | eventMaskBit(12);
};

TEST_F(SimulatedKeyboardTest, TheTapFiltersOnItsThreadOnlyWhileScheduledAndEnabled) {
    std::vector<std::thread::id> threads;
    auto tap = keyboard.createTap(mask, [&](std::uint32_t, const KeyEvent& event) {
        threads.push_back(std::this_thread::get_id());
        return event.keyCode == 48;  // swallows Tab
    });
    ASSERT_TRUE(tap);
    auto source = keyboard.createRunLoopSource(tap);
    ASSERT_TRUE(source);
    // Not in any run loop yet: events pass without the callback.
    EXPECT_TRUE(keyboard.post(key(KeyEvent::Type::keyDown, 48)));
    EXPECT_TRUE(threads.empty());
    {
        LoopThread thread(source);
        EXPECT_FALSE(keyboard.post(key(KeyEvent::Type::keyDown, 48)));
        EXPECT_TRUE(keyboard.post(key(KeyEvent::Type::keyDown, 0)));
        ASSERT_EQ(threads.size(), 2u);
        EXPECT_NE(threads[0], std::this_thread::get_id());
        tap->setEnabled(false);
        EXPECT_TRUE(keyboard.post(key(KeyEvent::Type::keyDown, 48)));
        EXPECT_EQ(threads.size(), 2u);
        thread.loop()->removeSource(source);
    }
    EXPECT_EQ(keyboard.deliveredEvents().size(), 3u);
}

TEST_F(SimulatedKeyboardTest, SecureInputHidesKeysFromTapsAndTurnsHotKeysIntoPresses) {
    std::vector<std::uint32_t> seen;
    auto tap = keyboard.createTap(mask, [&](std::uint32_t type, const KeyEvent&) {
        seen.push_back(type);
        return false;
    });
    auto source = keyboard.createRunLoopSource(tap);
    LoopThread thread(source);
    std::vector<std::optional<HotKeyID>> presses;
    keyboard.installHandler([&](const std::optional<HotKeyID>& pressed) {
        presses.push_back(pressed);
        return HotKeyStatus::noError;
    });
    ASSERT_TRUE(keyboard.registerHotKey(48, HotKeyModifier::command, HotKeyID{7, 1}));
    EXPECT_FALSE(keyboard.registerHotKey(48, HotKeyModifier::command, HotKeyID{8, 1}));

    keyboard.setSecureEventInput(true);
    EXPECT_FALSE(keyboard.post(key(KeyEvent::Type::keyDown, 48, ModifierFlags::command)));
    EXPECT_TRUE(keyboard.post(key(KeyEvent::Type::keyDown, 0)));
    EXPECT_TRUE(keyboard.post(key(KeyEvent::Type::flagsChanged, 0)));
    EXPECT_EQ(seen, std::vector<std::uint32_t>{12});
    EXPECT_TRUE(presses.empty());  // delivered on the main queue
    runtime->runUntilIdle();
    ASSERT_EQ(presses.size(), 1u);
    EXPECT_EQ(presses[0], (HotKeyID{7, 1}));
    thread.loop()->removeSource(source);
}

TEST_F(SimulatedKeyboardTest, KnobsMakeCreationFailAndDisableNoticesReachTheCallback) {
    keyboard.setTapCreationFails(true);
    EXPECT_FALSE(keyboard.createTap(mask, [](std::uint32_t, const KeyEvent&) { return false; }));
    keyboard.setTapCreationFails(false);
    std::vector<std::uint32_t> seen;
    auto tap = keyboard.createTap(mask, [&](std::uint32_t type, const KeyEvent&) {
        seen.push_back(type);
        return false;
    });
    keyboard.setRunLoopSourceCreationFails(true);
    EXPECT_FALSE(keyboard.createRunLoopSource(tap));
    keyboard.setRunLoopSourceCreationFails(false);
    auto source = keyboard.createRunLoopSource(tap);
    LoopThread thread(source);
    keyboard.disableTaps(EventTapType::tapDisabledByUserInput);
    EXPECT_EQ(seen, std::vector<std::uint32_t>{EventTapType::tapDisabledByUserInput});
    EXPECT_FALSE(tap->isEnabled());
    EXPECT_EQ(keyboard.liveTapCount(), 1u);
    thread.loop()->removeSource(source);
}

}  // namespace
}  // namespace vorsett
