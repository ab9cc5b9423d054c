#include "platform/sim/SimulatedScreenCapture.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/ScreenCapture.h"
#include "platform/sim/SimulatedDesktopFixture.h"
#include "platform/sim/SimulatedPorts.h"

namespace vorsett {
namespace {

class SimulatedScreenCaptureTest : public SimulatedDesktopTest {
  protected:
    void SetUp() override {
        desktop = SimulatedDesktop::make(runtime);
        editor =
            desktop->addApplication({.bundleIdentifier = "com.example.editor", .name = "Editor"});
        front = desktop->addWindow(editor, {.title = "Front", .frame = Rect{10, 20, 800, 600}});
        minimized = desktop->addWindow(editor, {.title = "Docked", .minimized = true});
        capture = &desktop->simulatedScreenCapture();
    }

    struct ContentAnswer {
        std::optional<ShareableContent> content;
        std::optional<ScreenCaptureError> error;
        bool onMainQueue = true;
    };

    std::optional<ContentAnswer> requestContent(ShareableContentOptions options) {
        std::optional<ContentAnswer> answer;
        capture->requestShareableContent(options, [&](auto content, auto error) {
            answer = ContentAnswer{std::move(content), std::move(error),
                                   runtime->mainQueue()->isCurrent()};
        });
        return answer;
    }

    const ShareableWindow* find(const ShareableContent& content, WindowNumber number) {
        for (const auto& window : content.windows) {
            if (window.windowID == number) {
                return &window;
            }
        }
        return nullptr;
    }

    struct ImageAnswer {
        std::shared_ptr<const Image> image;
        std::optional<ScreenCaptureError> error;
    };

    void captureFront(std::optional<ImageAnswer>& answer, int width = 40, int height = 30) {
        ShareableWindow window;
        window.windowID = front;
        WindowCaptureConfiguration configuration;
        configuration.width = width;
        configuration.height = height;
        capture->captureWindowImage(window, configuration, [&answer](auto image, auto error) {
            answer = ImageAnswer{std::move(image), std::move(error)};
        });
    }

    std::shared_ptr<SimulatedDesktop> desktop;
    ProcessIdentifier editor = 0;
    WindowNumber front = 0;
    WindowNumber minimized = 0;
    SimulatedScreenCapture* capture = nullptr;
};

TEST_F(SimulatedScreenCaptureTest, ListsShareableWindowsOnAnotherQueueAfterTheLatency) {
    capture->setContentLatency(0.5);
    std::optional<ContentAnswer> answer;
    capture->requestShareableContent({.onScreenWindowsOnly = false}, [&](auto content, auto error) {
        answer =
            ContentAnswer{std::move(content), std::move(error), runtime->mainQueue()->isCurrent()};
    });
    runtime->advance(0.4);
    EXPECT_FALSE(answer);
    runtime->advance(0.1);
    ASSERT_TRUE(answer && answer->content);
    EXPECT_FALSE(answer->onMainQueue);
    const ShareableWindow* listed = find(*answer->content, front);
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(listed->frame, (Rect{10, 20, 800, 600}));
    EXPECT_EQ(listed->owningProcessIdentifier, editor);
    EXPECT_EQ(listed->owningBundleIdentifier, "com.example.editor");
    EXPECT_TRUE(listed->isOnScreen);
    const ShareableWindow* docked = find(*answer->content, minimized);
    ASSERT_NE(docked, nullptr);
    EXPECT_FALSE(docked->isOnScreen);
    EXPECT_EQ(capture->shareableContentRequestCount(), 1u);
}

TEST_F(SimulatedScreenCaptureTest, OnScreenOnlyAndUnshareableWindowsAreLeftOut) {
    capture->setShareable(front, false);
    std::optional<ContentAnswer> answer;
    capture->requestShareableContent({.onScreenWindowsOnly = true}, [&](auto content, auto) {
        answer = ContentAnswer{std::move(content), std::nullopt, false};
    });
    runtime->runUntilIdle();
    ASSERT_TRUE(answer && answer->content);
    EXPECT_EQ(find(*answer->content, front), nullptr);
    EXPECT_EQ(find(*answer->content, minimized), nullptr);
}

TEST_F(SimulatedScreenCaptureTest, CapturedImageHasTheConfiguredSizeAndEncodesTheWindow) {
    capture->setCaptureLatency(1.0);
    std::optional<ImageAnswer> answer;
    captureFront(answer, 40, 30);
    runtime->advance(0.9);
    EXPECT_FALSE(answer);
    runtime->advance(0.1);
    ASSERT_TRUE(answer && answer->image);
    EXPECT_EQ(answer->image->pixelWidth(), 40);
    EXPECT_EQ(answer->image->pixelHeight(), 30);
    EXPECT_EQ(SimulatedScreenCapture::windowNumberShownBy(*answer->image), front);
    ASSERT_EQ(capture->captureRequests().size(), 1u);
    EXPECT_EQ(capture->captureRequests()[0].window, front);
    EXPECT_EQ(capture->captureRequests()[0].configuration.width, 40);

    const Image other(2, 1, {0xFF000065u, 0xFF000066u});
    EXPECT_EQ(SimulatedScreenCapture::windowNumberShownBy(other), std::nullopt);
}

TEST_F(SimulatedScreenCaptureTest, FailuresAnswerWithAnError) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool contentFails;
        bool captureFails;
    };
    const std::vector<Case> cases = {
        {"permission denied", [&] { desktop->setScreenCaptureGranted(false); }, true, true},
        {"failing capture", [&] { capture->failCaptures(front); }, false, true},
        {"failing enumeration", [&] { capture->failShareableContent("no content"); }, true, false},
        {"closed window", [&] { desktop->closeWindow(front); }, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.arrange();
        std::optional<ImageAnswer> image;
        captureFront(image);
        std::optional<ContentAnswer> content;
        capture->requestShareableContent({}, [&](auto listed, auto error) {
            content = ContentAnswer{std::move(listed), std::move(error), false};
        });
        runtime->runUntilIdle();
        ASSERT_TRUE(image && content);
        EXPECT_EQ(!image->image, c.captureFails);
        EXPECT_EQ(image->error.has_value(), c.captureFails);
        EXPECT_EQ(!content->content, c.contentFails);
        EXPECT_EQ(content->error.has_value(), c.contentFails);
    }
}

TEST_F(SimulatedScreenCaptureTest, AServiceThatNeverAnswersKeepsItsCompletions) {
    capture->setShareableContentAnswers(false);
    capture->setCaptureAnswers(false);
    std::optional<ImageAnswer> image;
    captureFront(image);
    std::optional<ContentAnswer> content;
    capture->requestShareableContent({}, [&](auto listed, auto error) {
        content = ContentAnswer{std::move(listed), std::move(error), false};
    });
    runtime->advance(3600);
    EXPECT_FALSE(image);
    EXPECT_FALSE(content);
    EXPECT_EQ(capture->unansweredCount(), 2u);
}

TEST_F(SimulatedScreenCaptureTest, InstalledWithTheDesktopPorts) {
    auto installation = desktop->install();
    EXPECT_EQ(&screenCapture(), static_cast<ScreenCapture*>(capture));
    desktop->setScreenCaptureGranted(false);
    EXPECT_FALSE(screenCapture().preflightAccess());
}

}  // namespace
}  // namespace vorsett
