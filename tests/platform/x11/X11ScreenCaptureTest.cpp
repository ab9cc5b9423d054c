#include "platform/x11/X11ScreenCapture.h"

#include <gtest/gtest.h>

#include <future>

#include "support/RuntimeHarness.h"
#include "support/desktop/XvfbDesktop.h"

namespace vorsett {
namespace {

using test::XvfbDesktop;

TEST(X11ScreenCaptureTest, ListsTheWindowsAndCapturesOneOfThem) {
    std::string whyNot;
    std::unique_ptr<XvfbDesktop> desktop = XvfbDesktop::start(whyNot);
    ASSERT_TRUE(desktop) << whyNot;
    test::ThreadHarness harness;
    std::shared_ptr<X11Connection> connection = X11Connection::open(desktop->display());
    std::shared_ptr<X11EventHub> events = X11EventHub::start(desktop->display());
    ASSERT_TRUE(events);
    std::shared_ptr<X11ScreenCapture> capture =
        X11ScreenCapture::make(connection, events, [&]() -> Runtime& { return *harness.runtime; });
    ASSERT_TRUE(capture);

    unsigned long red = desktop->startXterm("red", {"-bg", "#ff0000", "-fg", "#ff0000"});
    pid_t redPid = desktop->pidOfLastClient();
    unsigned long hidden = desktop->startXterm("hidden");
    ASSERT_NE(red, 0u);
    desktop->run({"xdotool", "windowminimize", "--sync", std::to_string(hidden)});

    auto content = [&](bool onScreenOnly) {
        std::promise<ShareableContent> answer;
        capture->requestShareableContent(
            {false, onScreenOnly},
            [&](std::optional<ShareableContent> content, std::optional<ScreenCaptureError>) {
                answer.set_value(content.value_or(ShareableContent{}));
            });
        return answer.get_future().get();
    };
    ShareableContent all;
    ASSERT_TRUE(XvfbDesktop::waitFor([&] {
        all = content(false);
        return all.windows.size() == 2;
    }));
    // The minimizing reaches the port through the window manager's notices,
    // which a loaded machine may deliver after the window list has both.
    ShareableContent onScreen;
    ASSERT_TRUE(XvfbDesktop::waitFor([&] {
        onScreen = content(true);
        return onScreen.windows.size() == 1;
    })) << onScreen.windows.size();
    const ShareableWindow& window = onScreen.windows[0];
    EXPECT_EQ(window.windowID, red);
    EXPECT_EQ(window.owningProcessIdentifier, redPid);
    EXPECT_EQ(window.title, "red");
    EXPECT_TRUE(window.isOnScreen);

    auto shoot = [&](const ShareableWindow& target) {
        std::promise<std::pair<std::shared_ptr<const Image>, bool>> answer;
        capture->captureWindowImage(
            target, {},
            [&](std::shared_ptr<const Image> image, std::optional<ScreenCaptureError> error) {
                answer.set_value({image, error.has_value()});
            });
        return answer.get_future().get();
    };
    std::pair<std::shared_ptr<const Image>, bool> shot;
    ASSERT_TRUE(XvfbDesktop::waitFor([&] {
        shot = shoot(window);
        return shot.first && shot.first->pixel(5, 5) == 0xFFFF0000u;
    }));
    EXPECT_FALSE(shot.second);

    // The minimized window is offered only when off-screen windows are asked
    // for, and has nothing to capture. The full list is read again: the one
    // above may have been read before the minimizing reached the port.
    all = content(false);
    auto minimized = std::find_if(all.windows.begin(), all.windows.end(),
                                  [&](const ShareableWindow& w) { return w.windowID == hidden; });
    ASSERT_NE(minimized, all.windows.end());
    EXPECT_FALSE(minimized->isOnScreen);
    std::pair<std::shared_ptr<const Image>, bool> none = shoot(*minimized);
    EXPECT_EQ(none.first, nullptr);
    EXPECT_TRUE(none.second);
}

}  // namespace
}  // namespace vorsett
