#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "previews/PreviewCache.h"
#include "previews/PreviewTestSupport.h"

namespace vorsett {
namespace {

using test::solidImage;
using test::tabModel;

class TabVisitCaptureTest : public test::PreviewWorld {
  protected:
    WindowModel host = addWindow(Rect{0, 0, 1600, 1000});
    WindowModel first = tabModel(host, 1, false);
    WindowModel second = tabModel(host, 2, true);

    // Completions as they reach the main queue: "<label> <tab>" or "<label> none".
    std::vector<std::string> completions;

    void visit(std::vector<WindowModel> tabs, const std::string& label = "visit",
               double minimumAge = 5.0) {
        cache->captureTabVisit(
            std::move(tabs), minimumAge, [this, label](std::optional<WindowIdentity> stored) {
                EXPECT_TRUE(runtime->mainQueue()->isCurrent());
                completions.push_back(label + " " +
                                      (stored ? std::to_string(*stored->accessibilityIdentifier)
                                              : std::string("none")));
            });
    }

    std::vector<std::string> outcomes() {
        std::vector<std::string> found;
        for (const std::string& message : logs.messages("PreviewCache")) {
            const std::string prefix = "Tab visit capture ";
            if (message.rfind(prefix, 0) == 0) {
                found.push_back(message.substr(prefix.size()));
            }
        }
        return found;
    }
};

TEST_F(TabVisitCaptureTest, StoresTheSelectedTabsPicture) {
    selectedTabs.select(second.identity);
    api.storeWindowImage(second.identity, solidImage(4, 4), now() - 10);
    api.recordFailure(second.identity, now());
    visit({first, second});
    runtime->runUntilIdle();

    EXPECT_EQ(outcomes(), (std::vector<std::string>{"stored"}));
    EXPECT_EQ(completions, (std::vector<std::string>{"visit 2"}));
    const auto tabs = api.tabEntries();
    ASSERT_EQ(tabs.size(), 1u);
    EXPECT_EQ(tabs[0].first, second.identity);
    EXPECT_FALSE(tabs[0].second.sharesWindowImage);
    EXPECT_EQ(tabs[0].second.pixelSize, (Size{512, 320}));
    EXPECT_EQ(SimulatedScreenCapture::windowNumberShownBy(*tabs[0].second.image),
              host.identity.windowIdentifier);
    // Kept packed, as the capture is opaque, and counted at what it takes.
    EXPECT_TRUE(tabs[0].second.image->isPackedRgb());
    EXPECT_EQ(api.tabCacheCost(), tabs[0].second.image->byteCount());
    EXPECT_LT(api.tabCacheCost(), 512 * 320 * 3);
    // The tab's window-cache entry and failure record are gone.
    EXPECT_TRUE(api.windowEntries().empty());
    EXPECT_FALSE(api.hasFailureRecord(second.identity));
}

TEST_F(TabVisitCaptureTest, RequestsThatCannotBeServedAreSkipped) {
    WindowModel otherHostTab = tabModel(addWindow(), 7, true);
    WindowModel menuTab = tabModel(host, 11, true);
    menuTab.activatesThroughMenuItem = true;
    WindowModel server = tabModel(host, 12, true);
    server.applicationBundleIdentifier = "com.hnc.Discord";
    server.destinationKind = WindowDestinationKind::windowLevelDestination;
    server.countsAsSeparateWindow = true;
    selectedTabs.select(otherHostTab.identity);
    selectedTabs.select(menuTab.identity);
    selectedTabs.select(server.identity);

    visit({}, "empty");
    visit({second, otherHostTab}, "two hosts");
    visit({menuTab}, "menu");
    visit({server}, "server");
    runtime->runUntilIdle();
    // The host is checked before anyone is asked which tab is selected.
    EXPECT_EQ(selectedTabs.questions(), 0);

    visit({first, second}, "none selected");
    runtime->runUntilIdle();
    EXPECT_EQ(selectedTabs.questions(), 2);

    EXPECT_EQ(outcomes(), std::vector<std::string>(5, "skipped, no selected tab"));
    EXPECT_EQ(completions, (std::vector<std::string>{"empty none", "two hosts none", "menu none",
                                                     "server none", "none selected none"}));
    EXPECT_TRUE(capture.captureRequests().empty());
}

TEST_F(TabVisitCaptureTest, ARecentImageIsNotCapturedAgain) {
    selectedTabs.select(second.identity);
    struct Case {
        const char* name;
        bool inWindowCache;
        double age;
        bool captured;
    };
    const Case cases[] = {
        {"exactly the minimum age", false, 5.0, true},
        {"a moment younger", false, 4.99, false},
        {"younger, in the window cache", true, 1.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logs.clear();
        cache->clear();
        const std::size_t before = capture.captureRequests().size();
        if (c.inWindowCache) {
            api.storeWindowImage(second.identity, solidImage(4, 4), now() - c.age);
        } else {
            api.storeTabImage(second.identity, solidImage(4, 4), now() - c.age, false);
        }
        visit({first, second});
        runtime->runUntilIdle();
        EXPECT_EQ(capture.captureRequests().size() - before, c.captured ? 1u : 0u);
        EXPECT_EQ(outcomes(),
                  (std::vector<std::string>{c.captured ? "stored" : "skipped, recent image"}));
    }
}

enum class Mishap { hostNotShareable, noContent, noImage, tabSwitched, cleared };

struct MishapCase {
    const char* name;
    Mishap mishap;
    const char* outcome;
};

void PrintTo(const MishapCase& c, std::ostream* os) {
    *os << c.name;
}

class TabVisitMishapTest : public TabVisitCaptureTest,
                           public ::testing::WithParamInterface<MishapCase> {};

TEST_P(TabVisitMishapTest, StoresNothingAndTheNextRequestIsServed) {
    const MishapCase& c = GetParam();
    const WindowModel otherHost = addWindow();
    const WindowModel otherTab = tabModel(otherHost, 5, true);
    selectedTabs.select(second.identity);
    selectedTabs.select(otherTab.identity);
    capture.setCaptureLatency(1);
    switch (c.mishap) {
        case Mishap::hostNotShareable:
            capture.setShareable(host.identity.windowIdentifier, false);
            break;
        case Mishap::noContent:
            capture.failShareableContent("withheld");
            break;
        case Mishap::noImage:
            capture.failCaptures(host.identity.windowIdentifier);
            break;
        default:
            break;
    }
    visit({first, second}, "visit");
    runtime->advance(0.5);
    if (c.mishap == Mishap::tabSwitched) {
        selectedTabs.select(second.identity, false);
        selectedTabs.select(first.identity);
    } else if (c.mishap == Mishap::cleared) {
        cache->clear();
    }
    visit({otherTab}, "next");
    runtime->advance(1);

    EXPECT_EQ(outcomes().front(), c.outcome);
    EXPECT_EQ(completions.front(), "visit none");
    EXPECT_FALSE(cache->entry(second.identity));
    EXPECT_FALSE(cache->entry(first.identity));
    // A visit that fails records no failure against the tab.
    EXPECT_FALSE(api.hasFailureRecord(second.identity));
    runtime->advance(2);
    if (c.mishap == Mishap::noContent) {
        EXPECT_EQ(completions.back(), "next none");
    } else {
        EXPECT_EQ(completions.back(), "next 5");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Mishaps, TabVisitMishapTest,
    ::testing::Values(
        MishapCase{"host not shareable", Mishap::hostNotShareable, "failed, host not shareable"},
        MishapCase{"no shareable content", Mishap::noContent, "failed, host not shareable"},
        MishapCase{"no image", Mishap::noImage, "failed, no image"},
        MishapCase{"tab switched", Mishap::tabSwitched, "discarded, tab switched"},
        MishapCase{"previews cleared", Mishap::cleared, "discarded, previews cleared"}));

TEST_F(TabVisitCaptureTest, AHostHasOneWaitingRequestThatJoinsTheEndOfTheLine) {
    const WindowModel otherHost = addWindow();
    const WindowModel otherTab = tabModel(otherHost, 5, true);
    const WindowModel thirdHost = addWindow();
    const WindowModel thirdTab = tabModel(thirdHost, 9, true);
    selectedTabs.select(second.identity);
    selectedTabs.select(otherTab.identity);
    selectedTabs.select(thirdTab.identity);
    capture.setCaptureLatency(1);

    visit({thirdTab}, "in flight");
    runtime->runUntilIdle();
    visit({second}, "older H");
    visit({otherTab}, "K");
    visit({first, second}, "newer H");
    visit({thirdTab}, "third again");
    runtime->advance(10);

    EXPECT_EQ(completions,
              (std::vector<std::string>{"in flight 9", "K 5", "newer H 2", "third again none"}));
    std::vector<WindowNumber> captured;
    for (const auto& request : capture.captureRequests()) {
        captured.push_back(request.window);
    }
    EXPECT_EQ(captured, (std::vector<WindowNumber>{thirdHost.identity.windowIdentifier,
                                                   otherHost.identity.windowIdentifier,
                                                   host.identity.windowIdentifier}));
}

TEST_F(TabVisitCaptureTest, CapturesFitTheTabBox) {
    struct Case {
        Rect frame;
        int width;
        int height;
    };
    const Case cases[] = {
        {{0, 0, 1600, 1000}, 512, 320},
        {{0, 0, 300, 200}, 300, 200},
        {{0, 0, 0, 700}, 512, 512},
        {{0, 0, 2000, 3}, 512, 1},
    };
    std::uint64_t tab = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.frame.size.width << "x" << c.frame.size.height);
        const WindowModel model = tabModel(addWindow(c.frame), ++tab, true);
        selectedTabs.select(model.identity);
        visit({model});
        runtime->runUntilIdle();
        const auto request = capture.captureRequests().back();
        EXPECT_EQ(request.configuration.width, c.width);
        EXPECT_EQ(request.configuration.height, c.height);
        EXPECT_TRUE(request.configuration.scalesToFit);
        EXPECT_FALSE(request.configuration.showsCursor);
        EXPECT_EQ(request.configuration.queueDepth, 1);
    }
}

TEST_F(TabVisitCaptureTest, AProviderThatNeverAnswersEndsTabVisitCaptures) {
    // The specified behaviour, kept on purpose: nothing times out a started
    // request, so every later request waits behind it for good.
    selectedTabs.select(second.identity);
    capture.setShareableContentAnswers(false);
    visit({second}, "first");
    runtime->runUntilIdle();
    capture.setShareableContentAnswers(true);
    cache->clear();
    cache->resetShareableContent();
    visit({second}, "second");
    runtime->advance(3600);
    EXPECT_TRUE(completions.empty());
    EXPECT_TRUE(capture.captureRequests().empty());
}

TEST_F(TabVisitCaptureTest, TheDefaultReaderAsksTheTabButtonWithAShortTimeOut) {
    const WindowNumber number = desktop->addWindow(process, {.title = "Tabs"});
    desktop->addInWindowTabs(number, {"One", "Two"}, 1);
    const std::vector<AXElement> buttons = desktop->tabElements(number);
    ASSERT_EQ(buttons.size(), 2u);
    const WindowModel tabHost = test::windowModel(process, number, Rect{0, 0, 800, 600});
    WindowModel one = tabModel(tabHost, 1, false);
    one.accessibilityActionElement = buttons[0];
    WindowModel two = tabModel(tabHost, 2, true);
    two.accessibilityActionElement = buttons[1];
    WindowModel without = tabModel(tabHost, 3, false);
    without.accessibilityActionElement.reset();

    const PreviewCache::FrontTabIsSelected read = PreviewCache::defaultFrontTabIsSelected();
    EXPECT_FALSE(read(one));
    EXPECT_TRUE(read(two));
    EXPECT_FALSE(read(without));
    EXPECT_FLOAT_EQ(desktop->messagingTimeout(buttons[1]), 0.005f);

    desktop->selectTab(number, 0);
    EXPECT_TRUE(read(one));
    EXPECT_FALSE(read(two));
}

}  // namespace
}  // namespace vorsett
