#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/sim/DesktopBuilder.h"
#include "previews/PreviewCache.h"
#include "previews/PreviewTestSupport.h"
#include "support/RuntimeHarness.h"

namespace vorsett {
namespace {

using test::tabModel;

class PreviewCaptureTest : public test::PreviewWorld {
  protected:
    // What reached the main queue, in order: "preview <identity>" or "change".
    std::vector<std::string> events;

    static std::string describe(const WindowIdentity& identity) {
        std::string text = std::to_string(identity.windowIdentifier);
        if (identity.accessibilityIdentifier) {
            text += "/" + std::to_string(*identity.accessibilityIdentifier);
        }
        return text;
    }

    PreviewCache::PreviewRequest request(std::vector<WindowModel> windows, std::ptrdiff_t selected,
                                         Size maximum = Size{800, 800}) {
        PreviewCache::PreviewRequest request;
        request.windows = std::move(windows);
        request.selectedIndex = selected;
        request.previewsEnabled = true;
        request.canCapture = true;
        request.maximumSize = maximum;
        request.onChange = [this] { events.push_back("change"); };
        request.onPreview = [this](const WindowIdentity& identity) {
            events.push_back("preview " + describe(identity));
        };
        return request;
    }

    bool ask(const std::vector<WindowModel>& windows, std::ptrdiff_t selected,
             Size maximum = Size{800, 800}) {
        return cache->requestPreview(request(windows, selected, maximum));
    }

    std::vector<WindowNumber> capturedWindows() {
        std::vector<WindowNumber> numbers;
        for (const auto& request : capture.captureRequests()) {
            numbers.push_back(request.window);
        }
        return numbers;
    }
};

TEST_F(PreviewCaptureTest, CapturesTheSelectedWindowAndTellsTheOverlay) {
    const WindowModel first = addWindow();
    const WindowModel second = addWindow();
    EXPECT_TRUE(ask({first, second}, 1));
    runtime->runUntilIdle();

    EXPECT_EQ(events, (std::vector<std::string>{"preview " + describe(second.identity)}));
    EXPECT_EQ(shownBy(cache->entry(second.identity)), second.identity.windowIdentifier);
    // The opaque picture is kept without an alpha channel.
    EXPECT_TRUE(cache->entry(second.identity)->image->isPackedRgb());
    EXPECT_FALSE(cache->entry(first.identity));
    // The finished request no longer holds the window: asking again later
    // (once the image is stale) captures again.
    runtime->advance(PreviewCache::freshnessInterval);
    EXPECT_TRUE(ask({first, second}, 1));
}

TEST_F(PreviewCaptureTest, ScreenshotsFitTheWindowAndTheMaximum) {
    struct Case {
        Rect frame;
        int width;
        int height;
    };
    const Case cases[] = {
        {{0, 0, 1600, 1000}, 800, 500},  {{0, 0, 1200, 900}, 800, 600},
        {{0, 0, 300, 200}, 300, 200},    {{0, 0, 0, 0}, 800, 800},
        {{0, 0, 1000, 333.7}, 800, 266},
    };
    for (const Case& c : cases) {
        const WindowModel model = addWindow(c.frame);
        ASSERT_TRUE(ask({model}, 0));
        runtime->runUntilIdle();
        const auto request = capture.captureRequests().back();
        SCOPED_TRACE(::testing::Message() << c.frame.size.width << "x" << c.frame.size.height);
        EXPECT_EQ(request.configuration.width, c.width);
        EXPECT_EQ(request.configuration.height, c.height);
        EXPECT_TRUE(request.configuration.scalesToFit);
        EXPECT_FALSE(request.configuration.showsCursor);
        EXPECT_EQ(request.configuration.queueDepth, 1);
        EXPECT_EQ(cache->entry(model.identity)->pixelSize,
                  (Size{static_cast<double>(c.width), static_cast<double>(c.height)}));
    }
}

TEST_F(PreviewCaptureTest, GatesAnswerFalseAndCancelTheActiveRequest) {
    const WindowModel model = addWindow();
    struct Case {
        const char* name;
        std::ptrdiff_t selected;
        bool previewsEnabled;
        bool canCapture;
    };
    const Case cases[] = {
        {"no selection", -1, true, true},
        {"selection past the end", 1, true, true},
        {"previews off", 0, false, true},
        {"no permission", 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WindowModel other = addWindow();
        // A request for another window is under way ...
        ASSERT_TRUE(ask({other}, 0));
        PreviewCache::PreviewRequest gated = request({model}, c.selected);
        gated.previewsEnabled = c.previewsEnabled;
        gated.canCapture = c.canCapture;
        // ... and stops at its next step.
        EXPECT_FALSE(cache->requestPreview(std::move(gated)));
        runtime->runUntilIdle();
        EXPECT_TRUE(capturedWindows().empty());
        EXPECT_TRUE(events.empty());
    }
}

TEST_F(PreviewCaptureTest, ExcludedWindowsAreNeverCaptured) {
    struct Case {
        const char* name;
        WindowState state;
        bool noCaptureWindow;
        bool notAllowed;
    };
    const Case cases[] = {
        {"minimized", WindowState::minimized(), false, false},
        {"other Space", WindowState::otherSpace(), false, false},
        {"Stage Manager", WindowState::stageManager(), false, false},
        {"Screen Time", WindowState::screenTime(), false, false},
        {"capture window 0", {}, true, false},
        {"not allowed", {}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowModel model = addWindow();
        model.state = c.state;
        if (c.noCaptureWindow) {
            model.captureWindowIdentifier = 0;
        }
        model.allowsPreviewCapture = !c.notAllowed;
        EXPECT_FALSE(ask({model}, 0));
        runtime->runUntilIdle();
    }
    EXPECT_TRUE(capturedWindows().empty());
    EXPECT_EQ(capture.shareableContentRequestCount(), 0u);

    // Hidden and full-screen windows are captured.
    WindowModel hidden = addWindow();
    hidden.state = WindowState{WindowState::hidden(), WindowState::fullscreen()};
    EXPECT_TRUE(ask({hidden}, 0));
    runtime->runUntilIdle();
    EXPECT_EQ(capturedWindows(), (std::vector<WindowNumber>{hidden.identity.windowIdentifier}));
}

TEST_F(PreviewCaptureTest, ARequestAlreadyActiveOrAFreshImageStartsNothing) {
    const WindowModel model = addWindow();
    cache->beginSession();
    EXPECT_TRUE(ask({model}, 0));
    EXPECT_FALSE(ask({model}, 0));
    runtime->runUntilIdle();
    EXPECT_EQ(capturedWindows().size(), 1u);
    EXPECT_EQ(events.size(), 1u);

    runtime->advance(1);
    EXPECT_FALSE(ask({model}, 0));
    runtime->runUntilIdle();
    EXPECT_EQ(capturedWindows().size(), 1u);
}

TEST_F(PreviewCaptureTest, OnlyTheLaterOfTwoRequestsDuringOneEnumerationIsAnswered) {
    capture.setContentLatency(1);
    const WindowModel first = addWindow();
    const WindowModel second = addWindow();
    ASSERT_TRUE(ask({first, second}, 0));
    runtime->runUntilIdle();
    ASSERT_TRUE(ask({first, second}, 1));
    runtime->advance(1);
    EXPECT_EQ(capture.shareableContentRequestCount(), 1u);
    EXPECT_EQ(capturedWindows(), (std::vector<WindowNumber>{second.identity.windowIdentifier}));
    EXPECT_EQ(events, (std::vector<std::string>{"preview " + describe(second.identity)}));
}

TEST_F(PreviewCaptureTest, TheEnumerationServesEveryRequestInItsScope) {
    const WindowModel first = addWindow();
    const WindowModel second = addWindow();
    const WindowModel later = addWindow();
    ASSERT_TRUE(ask({first, second}, 0));
    runtime->runUntilIdle();
    ASSERT_TRUE(ask({first, second}, 1));
    runtime->runUntilIdle();
    EXPECT_EQ(capture.shareableContentRequestCount(), 1u);

    // A window number the cached content was not taken for enumerates again.
    ASSERT_TRUE(ask({first, later}, 1));
    runtime->runUntilIdle();
    EXPECT_EQ(capture.shareableContentRequestCount(), 2u);
    EXPECT_EQ(shownBy(cache->entry(later.identity)), later.identity.windowIdentifier);
}

TEST_F(PreviewCaptureTest, AResetDiscardsTheRunningEnumerationAndStartsANewOne) {
    capture.setContentLatency(2);
    const WindowModel first = addWindow();
    const WindowModel second = addWindow();
    ASSERT_TRUE(ask({first}, 0));
    runtime->advance(0.5);
    cache->resetShareableContent();
    ASSERT_TRUE(ask({second}, 0));
    runtime->advance(1.5);
    // The old enumeration came back and a new one started at once.
    EXPECT_EQ(capture.shareableContentRequestCount(), 2u);
    EXPECT_TRUE(capturedWindows().empty());
    runtime->advance(2);
    EXPECT_EQ(capturedWindows(), (std::vector<WindowNumber>{second.identity.windowIdentifier}));
    EXPECT_EQ(events, (std::vector<std::string>{"preview " + describe(second.identity)}));
}

TEST_F(PreviewCaptureTest, AStalledEnumerationIsLoggedOnce) {
    capture.setContentLatency(12);
    const WindowModel a = addWindow();
    const WindowModel b = addWindow();
    const WindowModel c = addWindow();
    const WindowModel d = addWindow();
    ASSERT_TRUE(ask({a}, 0));
    runtime->advance(6);
    ASSERT_TRUE(ask({b}, 0));
    runtime->advance(2);
    ASSERT_TRUE(ask({c}, 0));
    runtime->advance(2);
    ASSERT_TRUE(ask({d}, 0));
    runtime->advance(2);
    EXPECT_EQ(logged("Shareable content enumeration has not returned for 5 seconds"), 1u);
    // Only the newest request is served when the enumeration returns.
    EXPECT_EQ(capturedWindows(), (std::vector<WindowNumber>{d.identity.windowIdentifier}));
}

TEST_F(PreviewCaptureTest, AnEnumerationThatNeverReturnsHoldsEveryLaterRequest) {
    // The specified behaviour, kept on purpose: there is no time-out, and a
    // reset does not start a new enumeration while one is outstanding, so a
    // service that never answers ends window previews for the process.
    capture.setShareableContentAnswers(false);
    const WindowModel first = addWindow();
    const WindowModel second = addWindow();
    ASSERT_TRUE(ask({first}, 0));
    runtime->advance(6);
    cache->endSession();
    cache->beginSession();
    capture.setShareableContentAnswers(true);
    ASSERT_TRUE(ask({second}, 0));
    runtime->advance(60);
    EXPECT_EQ(capture.shareableContentRequestCount(), 1u);
    EXPECT_TRUE(capturedWindows().empty());
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(logged("Shareable content enumeration has not returned"), 1u);
}

TEST_F(PreviewCaptureTest, ClearingDuringAScreenshotStoresNothing) {
    capture.setCaptureLatency(1);
    const WindowModel model = addWindow();
    capture.failCaptures(model.identity.windowIdentifier);
    ASSERT_TRUE(ask({model}, 0));
    runtime->advance(0.5);
    ASSERT_EQ(capturedWindows().size(), 1u);
    cache->clear();
    runtime->advance(1);
    EXPECT_FALSE(api.hasFailureRecord(model.identity));
    EXPECT_TRUE(events.empty());

    capture.failCaptures(model.identity.windowIdentifier, false);
    ASSERT_TRUE(ask({model}, 0));
    runtime->advance(0.5);
    cache->clear();
    runtime->advance(1);
    EXPECT_FALSE(cache->entry(model.identity));
    EXPECT_EQ(cache->storedImageCount(), 0);
    EXPECT_TRUE(events.empty());
}

enum class Failure { noContent, notShareable, noImage };

struct FailureCase {
    const char* name;
    Failure failure;
    const char* logText;
    // Enumerations after the failed request and one more once the back-off
    // is over: content that did not come, or that lacked the window, is
    // asked for again.
    std::size_t enumerations;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class PreviewCaptureFailureTest : public PreviewCaptureTest,
                                  public ::testing::WithParamInterface<FailureCase> {};

TEST_P(PreviewCaptureFailureTest, IsRecordedAndTheOverlayRedraws) {
    const FailureCase& c = GetParam();
    const WindowModel model = addWindow();
    const WindowModel other = addWindow();
    switch (c.failure) {
        case Failure::noContent:
            capture.failShareableContent("content withheld");
            break;
        case Failure::notShareable:
            capture.setShareable(model.identity.windowIdentifier, false);
            break;
        case Failure::noImage:
            capture.failCaptures(model.identity.windowIdentifier);
            break;
    }
    ASSERT_TRUE(ask({model, other}, 0));
    runtime->runUntilIdle();
    EXPECT_EQ(events, (std::vector<std::string>{"change"}));
    EXPECT_TRUE(cache->captureRecentlyFailed(model.identity));
    if (c.logText != nullptr) {
        EXPECT_EQ(logged(c.logText), 1u);
    }
    // The back-off holds the window for five seconds, then it is tried again.
    EXPECT_FALSE(ask({model, other}, 0));
    runtime->advance(CaptureFailureRecords::backoff);
    EXPECT_TRUE(ask({model, other}, 0));
    runtime->runUntilIdle();
    EXPECT_EQ(capture.shareableContentRequestCount(), c.enumerations);
    EXPECT_FALSE(cache->entry(model.identity));
}

INSTANTIATE_TEST_SUITE_P(
    Failures, PreviewCaptureFailureTest,
    ::testing::Values(FailureCase{"no shareable content", Failure::noContent,
                                  "Shareable content unavailable: content withheld", 2},
                      FailureCase{"window not shareable", Failure::notShareable, nullptr, 2},
                      FailureCase{"screenshot fails", Failure::noImage,
                                  "Window capture failed: The window could not be captured", 1}));

class PreviewTabCaptureTest : public PreviewCaptureTest {
  protected:
    WindowModel host = addWindow(Rect{0, 0, 2000, 1000});
    WindowModel shown = tabModel(host, 1, true);
    WindowModel hiddenTab = tabModel(host, 2, false);
};

TEST_F(PreviewTabCaptureTest, ASelectedTabSharesItsHostsImage) {
    selectedTabs.select(shown.identity);
    ASSERT_TRUE(ask({host, shown, hiddenTab}, 1));
    runtime->runUntilIdle();

    EXPECT_EQ(events, (std::vector<std::string>{"preview " + describe(shown.identity)}));
    const auto windowEntry = cache->entry(host.identity);
    ASSERT_TRUE(windowEntry);
    EXPECT_EQ(shownBy(windowEntry), host.identity.windowIdentifier);
    const auto tabs = api.tabEntries();
    ASSERT_EQ(tabs.size(), 1u);
    EXPECT_EQ(tabs[0].first, shown.identity);
    EXPECT_TRUE(tabs[0].second.sharesWindowImage);
    EXPECT_EQ(tabs[0].second.image, windowEntry->image);
    EXPECT_EQ(api.tabCacheCost(), 0);
    EXPECT_EQ(cache->storedImageCount(), 1);
}

TEST_F(PreviewTabCaptureTest, ATabItsHostDoesNotShowIsNotCapturedAndNotAFailure) {
    ASSERT_TRUE(ask({host, shown}, 1));
    runtime->runUntilIdle();
    EXPECT_EQ(events, (std::vector<std::string>{"change"}));
    EXPECT_TRUE(capturedWindows().empty());
    EXPECT_FALSE(cache->captureRecentlyFailed(shown.identity));
}

TEST_F(PreviewTabCaptureTest, AWindowWhoseFirstListedTabIsNotSelectedKeepsTheImageAlone) {
    selectedTabs.select(shown.identity);
    // The first tab listed that the host draws is the one not selected.
    ASSERT_TRUE(ask({host, hiddenTab, shown}, 0));
    runtime->runUntilIdle();
    EXPECT_EQ(events, (std::vector<std::string>{"preview " + describe(host.identity)}));
    EXPECT_TRUE(cache->entry(host.identity));
    EXPECT_TRUE(api.tabEntries().empty());
}

TEST_F(PreviewTabCaptureTest, ATabLosingItsSharedImageGetsAReducedCopyOfItsOwn) {
    const WindowModel otherHost = addWindow(Rect{0, 0, 400, 400});
    const WindowModel otherTab = tabModel(otherHost, 3, true);
    selectedTabs.select(shown.identity);
    selectedTabs.select(otherTab.identity);
    ASSERT_TRUE(ask({host, shown}, 1, Size{4000, 4000}));
    runtime->runUntilIdle();
    ASSERT_TRUE(ask({otherHost, otherTab}, 1, Size{4000, 4000}));
    runtime->runUntilIdle();
    ASSERT_EQ(api.tabEntries().front().first, shown.identity);
    const double sharedAt = api.tabEntries().front().second.capturedAt;

    // The host is captured again while it shows another tab: the window
    // entry gets a new image and the tab keeps the old one, now its own.
    selectedTabs.select(shown.identity, false);
    runtime->advance(3);
    ASSERT_TRUE(ask({host, shown}, 0, Size{4000, 4000}));
    runtime->runUntilIdle();

    const auto tabs = api.tabEntries();
    ASSERT_EQ(tabs.size(), 2u);
    EXPECT_EQ(tabs[0].first, shown.identity);  // kept its place
    const PreviewCache::Entry& detached = tabs[0].second;
    EXPECT_FALSE(detached.sharesWindowImage);
    EXPECT_EQ(detached.capturedAt, sharedAt);
    EXPECT_EQ(detached.pixelSize, (Size{512, 256}));
    EXPECT_EQ(api.tabCacheCost(), detached.image->byteCount());
    EXPECT_EQ(shownBy(cache->entry(host.identity)), host.identity.windowIdentifier);
    EXPECT_NE(cache->entry(host.identity)->image, detached.image);
    EXPECT_EQ(cache->storedImageCount(), 3);
}

// One editor window on a simulated desktop run by real threads, and a request
// for its preview.
class PreviewCaptureThreadTest : public ::testing::Test {
  protected:
    PreviewCaptureThreadTest() {
        DesktopBuilder builder;
        builder.app("com.example.editor", "Editor").window("Notes", Rect{0, 0, 640, 480});
        desktop = builder.build(harness.runtime);
        ports = desktop->install();
        cache = PreviewCache::make();
        number = *desktop->windowTitled("Notes");
        const ProcessIdentifier process = *desktop->processNamed("com.example.editor");
        request.windows = {test::windowModel(process, number, Rect{0, 0, 640, 480})};
        request.selectedIndex = 0;
        request.previewsEnabled = true;
        request.canCapture = true;
        request.maximumSize = Size{320, 320};
    }

    test::ThreadHarness harness;
    ScopedInstall<Runtime> installedRuntime{harness.runtime};
    std::shared_ptr<SimulatedDesktop> desktop;
    std::unique_ptr<SimulatedDesktop::Installation> ports;
    WindowNumber number{};
    std::shared_ptr<PreviewCache> cache;
    PreviewCache::PreviewRequest request;
};

TEST_F(PreviewCaptureThreadTest, ACaptureOnRealThreadsReachesTheMainQueue) {
    desktop->simulatedScreenCapture().setCaptureLatency(0.01);
    std::optional<WindowIdentity> previewed;
    request.onPreview = [&](const WindowIdentity& identity) {
        EXPECT_TRUE(harness.runtime->mainQueue()->isCurrent());
        previewed = identity;
    };
    std::optional<bool> queued;
    harness.runtime->mainQueue()->async(
        [&] { queued = cache->requestPreview(std::move(request)); });
    ASSERT_TRUE(harness.letRun([&] { return previewed.has_value(); }));
    EXPECT_EQ(queued, true);
    EXPECT_EQ(previewed->windowIdentifier, number);
    std::optional<PreviewCache::Entry> stored = cache->entry(*previewed);
    ASSERT_TRUE(stored);
    EXPECT_EQ(SimulatedScreenCapture::windowNumberShownBy(*stored->image), number);
    EXPECT_EQ(stored->pixelSize, (Size{320, 240}));
}

// The overlay asks for its preview while it is being shown; the capture's
// window enumeration must not reach the display server before the showing
// is done, or the overlay's own map waits behind it.
TEST_F(PreviewCaptureThreadTest, TheCaptureStartsOnlyOnceTheRequestingWorkIsDone) {
    SimulatedScreenCapture& capture = desktop->simulatedScreenCapture();
    bool previewed = false;
    request.onPreview = [&](const WindowIdentity&) { previewed = true; };

    std::optional<bool> queued;
    std::optional<bool> enumeratedDuringTheWork;
    harness.runtime->mainQueue()->async([&] {
        queued = cache->requestPreview(std::move(request));
        // The rest of the requesting work: long enough for a capture thread
        // that started at once to have asked for the windows.
        bool asked = false;
        for (int turn = 0; turn < 200 && !asked; ++turn) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            asked = capture.shareableContentRequestCount() > 0;
        }
        enumeratedDuringTheWork = asked;
    });
    ASSERT_TRUE(harness.letRun([&] { return previewed; }));
    EXPECT_EQ(queued, true);
    EXPECT_EQ(enumeratedDuringTheWork, false);
    EXPECT_EQ(capture.shareableContentRequestCount(), 1u);
}

}  // namespace
}  // namespace vorsett
