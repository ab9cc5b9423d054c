#include "modes/IntegrationDiagnostics.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "control/SystemHotKeySuspension.h"
#include "platform/AccessibilityAnnouncer.h"
#include "platform/Installed.h"
#include "platform/UserDefaults.h"
#include "platform/VirtualRuntime.h"
#include "platform/sim/SimulatedDesktop.h"
#include "platform/sim/SimulatedKeyboard.h"
#include "platform/sim/SimulatedScreenCapture.h"
#include "platform/sim/SimulatedScreens.h"
#include "support/ForwardingAccessibility.h"
#include "support/RecordingPanelSurface.h"
#include "support/TemporaryFolder.h"
#include "support/TrackerWorld.h"

namespace vorsett {
namespace {

using test::addApp;
using test::titled;

// Lists every shareable window of the desktop twice, as a capture service may
// when a window is reported once per display it touches.
class DoublingScreenCapture final : public ScreenCapture {
  public:
    explicit DoublingScreenCapture(std::shared_ptr<ScreenCapture> inner)
        : inner_(std::move(inner)) {}

    void requestShareableContent(ShareableContentOptions options,
                                 ShareableContentCompletion completion) override {
        inner_->requestShareableContent(
            options, [completion](std::optional<ShareableContent> content,
                                  std::optional<ScreenCaptureError> error) {
                if (content) {
                    std::vector<ShareableWindow> twice = content->windows;
                    twice.insert(twice.end(), content->windows.begin(), content->windows.end());
                    content->windows = std::move(twice);
                }
                completion(std::move(content), std::move(error));
            });
    }
    void captureWindowImage(const ShareableWindow& window,
                            const WindowCaptureConfiguration& configuration,
                            WindowCaptureCompletion completion) override {
        inner_->captureWindowImage(window, configuration, std::move(completion));
    }
    bool preflightAccess() override { return inner_->preflightAccess(); }

  private:
    std::shared_ptr<ScreenCapture> inner_;
};

// The desktop's accessibility, but every request about one process waits
// (for ten minutes) until released; other queues go on meanwhile.
class StuckAccessibility final : public test::ForwardingAccessibility {
  public:
    StuckAccessibility(std::shared_ptr<Accessibility> inner, ProcessIdentifier stuck,
                       std::shared_ptr<RuntimeCondition> released)
        : ForwardingAccessibility(std::move(inner)),
          stuck_(stuck),
          released_(std::move(released)) {}

    void release() {
        released_->broadcast([this] { isReleased_ = true; });
    }
    bool wasAsked() const { return wasAsked_.load(); }

    AXAttributeResult copyAttributeValue(const AXElement& element,
                                         const std::string& attribute) override {
        waitIfStuck(element);
        return ForwardingAccessibility::copyAttributeValue(element, attribute);
    }
    AXError setAttributeValue(const AXElement& element, const std::string& attribute,
                              const AXValue& value) override {
        waitIfStuck(element);
        return ForwardingAccessibility::setAttributeValue(element, attribute, value);
    }
    AXActionNamesResult copyActionNames(const AXElement& element) override {
        waitIfStuck(element);
        return ForwardingAccessibility::copyActionNames(element);
    }
    AXError performAction(const AXElement& element, const std::string& action) override {
        waitIfStuck(element);
        return ForwardingAccessibility::performAction(element, action);
    }

  private:
    void waitIfStuck(const AXElement& element) {
        if (inner().processIdentifier(element) != stuck_) {
            return;
        }
        wasAsked_ = true;
        released_->waitUntil(runtime().uptime() + 600, [this] { return isReleased_; });
    }

    ProcessIdentifier stuck_;
    std::shared_ptr<RuntimeCondition> released_;
    bool isReleased_ = false;  // under the condition's lock
    std::atomic<bool> wasAsked_{false};
};

// A simulated desktop with two applications, the self-test over it in virtual
// time, and what it printed.
struct DiagnosticsWorld {
    std::shared_ptr<VirtualRuntime> runtime = std::make_shared<VirtualRuntime>();
    ScopedInstall<Runtime> installedRuntime{runtime};
    std::shared_ptr<SimulatedDesktop> desktop = SimulatedDesktop::make(runtime);
    std::unique_ptr<SimulatedDesktop::Installation> ports = desktop->install();
    ScopedInstall<AccessibilityAnnouncer> announcer{
        std::make_shared<RecordingAccessibilityAnnouncer>()};
    test::TemporaryFolder folder;
    std::shared_ptr<UserDefaults> standard = UserDefaults::makeVolatile("standard");
    std::shared_ptr<SimulatedScreens> screens = std::make_shared<SimulatedScreens>(
        std::vector<Screen>{SimulatedScreens::screen(Rect{0, 0, 1440, 900}, 25),
                            SimulatedScreens::screen(Rect{1440, 0, 1280, 800}, 25)});
    std::vector<std::string> arguments{"vorsett", "--diagnostics"};
    std::int64_t loginStatus = 0;
    bool tabs = true;

    std::vector<nlohmann::json> documents;
    int completions = 0;
    std::shared_ptr<IntegrationDiagnostics> diagnostics;

    ProcessIdentifier editor = 0;
    ProcessIdentifier browser = 0;
    std::vector<WindowNumber> editorWindows;
    WindowNumber browserWindow = 0;

    DiagnosticsWorld() {
        runtime->setConcurrentWaits(true);
        editor = addApp(*desktop, "Editor");
        editorWindows.push_back(desktop->addWindow(editor, titled("notes.txt", 100)));
        editorWindows.push_back(desktop->addWindow(editor, titled("todo.txt", 200)));
        browser = addApp(*desktop, "Browser");
        browserWindow = desktop->addWindow(browser, titled("Start page", 300));
        desktop->activate(browser);
        desktop->focus(browserWindow);
        runtime->runUntilIdle();
    }

    // Runs the self-test to its end and answers the one document it wrote.
    nlohmann::json run() {
        IntegrationDiagnostics::Dependencies dependencies;
        dependencies.arguments = arguments;
        dependencies.standardDefaults = standard;
        dependencies.screens = screens;
        dependencies.surfaceFactory = std::make_shared<test::RecordingSurfaceFactory>(screens);
        dependencies.eventMonitors = std::make_shared<test::ManualEventMonitors>();
        dependencies.launchAtLoginServiceStatus = [this] { return loginStatus; };
        dependencies.tabsAvailable = [this] { return tabs; };
        dependencies.writeResult = [this](const nlohmann::json& result) {
            documents.push_back(result);
        };
        diagnostics = std::make_shared<IntegrationDiagnostics>(std::move(dependencies));
        diagnostics->run(ModeCompletion([this] { completions += 1; }));
        runtime->runUntilIdle();
        runtime->advance(IntegrationDiagnostics::settlingDelay +
                         IntegrationDiagnostics::firstReadingTimeout +
                         IntegrationDiagnostics::previewCheckTimeout + 1);
        EXPECT_EQ(documents.size(), 1U);
        EXPECT_EQ(completions, 1);
        return documents.empty() ? nlohmann::json() : documents.front();
    }
};

TEST(IntegrationDiagnosticsTest, ReportsEveryFindingOfAWorkingDesktop) {
    DiagnosticsWorld world;
    world.arguments.push_back("--probe-activation");
    const nlohmann::json document = world.run();

    EXPECT_EQ(document["accessibilityPermission"], true);
    EXPECT_EQ(document["screenRecordingPermission"], true);
    EXPECT_EQ(document["previewCaptureStatus"], "passed");
    EXPECT_EQ(document["shareableWindowCount"], 3);
    EXPECT_EQ(document["matchedWindowCount"], 3);
    EXPECT_EQ(document["exactActivationBridgeAvailable"], true);
    EXPECT_EQ(document["exactActivationProbeStatus"], "passed");
    EXPECT_EQ(document["eventTapAvailable"], true);
    EXPECT_EQ(document["launchAtLoginStatus"], "notRegistered");
    EXPECT_EQ(document["welcomeCompleted"], false);
    EXPECT_EQ(document["displayCount"], 2);
    EXPECT_EQ(document["trackedWindowCount"], 3);
    EXPECT_EQ(document["tabsAvailable"], true);
    // A desktop that lists its windows without a window manager has no need of one.
    EXPECT_EQ(document["windowManagerAvailable"], true);
    EXPECT_EQ(document.size(), 18U);
    // The probe activated the window that had the focus, and only that one.
    EXPECT_EQ(world.desktop->frontmostProcess(), world.browser);
    EXPECT_EQ(world.desktop->focusedWindow(world.browser), world.browserWindow);
    // The capture check took a preview of the most recent window.
    auto requests = world.desktop->simulatedScreenCapture().captureRequests();
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(requests.front().window, world.browserWindow);
}

TEST(IntegrationDiagnosticsTest, PrintsOneSortedObjectFollowedByOneLineFeed) {
    DiagnosticsWorld world;
    const std::optional<std::string> text = encodeJsonResult(world.run());
    ASSERT_TRUE(text.has_value());
    std::vector<std::string> keys;
    for (std::size_t at = text->find("\n  \""); at != std::string::npos;
         at = text->find("\n  \"", at + 1)) {
        keys.push_back(text->substr(at + 4, text->find('"', at + 4) - at - 4));
    }
    EXPECT_EQ(keys.size(), 18U);
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
}

TEST(IntegrationDiagnosticsTest, WithoutCaptureAccessTheListIsNeverAskedFor) {
    DiagnosticsWorld world;
    world.desktop->setScreenCaptureGranted(false);
    const nlohmann::json document = world.run();
    EXPECT_EQ(document["previewCaptureStatus"], "permissionMissing");
    EXPECT_EQ(document["screenRecordingPermission"], false);
    EXPECT_EQ(document["shareableWindowCount"], 0);
    EXPECT_EQ(document["matchedWindowCount"], 0);
    EXPECT_EQ(document["trackedWindowCount"], 3);
    EXPECT_EQ(world.desktop->simulatedScreenCapture().shareableContentRequestCount(), 0U);
}

TEST(IntegrationDiagnosticsTest, TheProbeNamesWhyItCouldNotRun) {
    struct Case {
        const char* name;
        bool probeRequested;
        std::function<void(DiagnosticsWorld&)> shape;
        const char* probeStatus;
        bool bridgeAvailable;
    };
    const std::vector<Case> cases = {
        {"not requested", false, [](DiagnosticsWorld&) {}, "notRequested", true},
        {"bridge missing, not requested", false,
         [](DiagnosticsWorld& w) { w.desktop->setPrivateFunctionMissing("SkyLight"); },
         "notRequested", false},
        {"bridge missing", true,
         [](DiagnosticsWorld& w) {
             w.desktop->setPrivateFunctionMissing("_SLPSSetFrontProcessWithOptions");
         },
         "bridgeUnavailable", false},
        // The frontmost application has no window, so no tracked window has
        // the focus.
        {"no focused window", true,
         [](DiagnosticsWorld& w) {
             ProcessIdentifier empty = addApp(*w.desktop, "Empty");
             w.desktop->activate(empty);
             w.runtime->runUntilIdle();
         },
         "noEligibleWindow", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DiagnosticsWorld world;
        if (c.probeRequested) {
            world.arguments.push_back("--probe-activation");
        }
        c.shape(world);
        const std::optional<ProcessIdentifier> frontBefore = world.desktop->frontmostProcess();
        const nlohmann::json document = world.run();
        EXPECT_EQ(document["exactActivationProbeStatus"], c.probeStatus);
        EXPECT_EQ(document["exactActivationBridgeAvailable"], c.bridgeAvailable);
        // Nothing was activated.
        EXPECT_EQ(world.desktop->frontmostProcess(), frontBefore);
    }
}

TEST(IntegrationDiagnosticsTest, TheCaptureCheckNamesHowItEnded) {
    struct Case {
        const char* name;
        std::function<void(DiagnosticsWorld&)> shape;
        const char* status;
        int shareable;
        int matched;
    };
    const std::vector<Case> cases = {
        {"capture fails",
         [](DiagnosticsWorld& w) {
             w.desktop->simulatedScreenCapture().failCaptures(w.browserWindow);
         },
         "unavailableForCurrentWindows", 3, 3},
        {"listing without content",
         [](DiagnosticsWorld& w) {
             w.desktop->simulatedScreenCapture().failShareableContent("no content");
         },
         "shareableContentUnavailable", 0, 0},
        {"listing never answers",
         [](DiagnosticsWorld& w) {
             w.desktop->simulatedScreenCapture().setShareableContentAnswers(false);
         },
         "timedOut", 0, 0},
        {"capture never answers",
         [](DiagnosticsWorld& w) { w.desktop->simulatedScreenCapture().setCaptureAnswers(false); },
         "timedOut", 3, 3},
        {"no tracked window is shareable",
         [](DiagnosticsWorld& w) {
             auto& capture = w.desktop->simulatedScreenCapture();
             capture.setShareable(w.browserWindow, false);
             capture.setShareable(w.editorWindows[0], false);
             capture.setShareable(w.editorWindows[1], false);
         },
         "noEligibleWindow", 0, 0},
        // The shareable windows all belong to a hidden application.
        {"only hidden windows are shareable",
         [](DiagnosticsWorld& w) {
             w.desktop->simulatedScreenCapture().setShareable(w.browserWindow, false);
             w.desktop->hide(w.editor);
             w.runtime->runUntilIdle();
         },
         "noEligibleWindow", 2, 2},
        // The chosen window lives in the Stage Manager strip: nothing is
        // queued, and the deadline ends the run with the counts already set.
        {"chosen window cannot be captured",
         [](DiagnosticsWorld& w) {
             WindowSpec strip = titled("Strip", 400);
             strip.stageManagerThumbnail = true;
             ProcessIdentifier viewer = addApp(*w.desktop, "Viewer");
             WindowNumber window = w.desktop->addWindow(viewer, strip);
             w.desktop->activate(viewer);
             w.desktop->focus(window);
             w.runtime->runUntilIdle();
         },
         "timedOut", 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DiagnosticsWorld world;
        c.shape(world);
        const nlohmann::json document = world.run();
        EXPECT_EQ(document["previewCaptureStatus"], c.status);
        EXPECT_EQ(document["shareableWindowCount"], c.shareable);
        EXPECT_EQ(document["matchedWindowCount"], c.matched);
    }
}

TEST(IntegrationDiagnosticsTest, ATrackerStuckInItsFirstReadingDoesNotKeepTheReportFromEnding) {
    DiagnosticsWorld world;
    const double start = world.runtime->uptime();
    // Every request to the editor waits for an answer that never comes, as a
    // call into a wedged desktop service would: the tracker's first reading
    // cannot end while the self-test runs.
    auto stuck = std::make_shared<StuckAccessibility>(Installed<Accessibility>::shared(),
                                                      world.editor, world.runtime->makeCondition());
    ScopedInstall<Accessibility> installed(stuck);
    double writtenAt = 0;
    IntegrationDiagnostics::Dependencies dependencies;
    dependencies.arguments = world.arguments;
    dependencies.standardDefaults = world.standard;
    dependencies.screens = world.screens;
    dependencies.surfaceFactory = std::make_shared<test::RecordingSurfaceFactory>(world.screens);
    dependencies.eventMonitors = std::make_shared<test::ManualEventMonitors>();
    dependencies.writeResult = [&](const nlohmann::json& result) {
        writtenAt = world.runtime->uptime() - start;
        world.documents.push_back(result);
        stuck->release();
    };
    world.diagnostics = std::make_shared<IntegrationDiagnostics>(std::move(dependencies));
    world.diagnostics->run(ModeCompletion([&] { world.completions += 1; }));
    world.runtime->runUntilIdle();
    const double bound = IntegrationDiagnostics::settlingDelay +
                         IntegrationDiagnostics::firstReadingTimeout +
                         IntegrationDiagnostics::previewCheckTimeout + 1;
    world.runtime->advance(bound);
    const std::size_t reportsInTime = world.documents.size();
    // Whatever the outcome, the stuck reading ends before the desktop goes.
    stuck->release();
    world.runtime->advance(700);

    EXPECT_EQ(reportsInTime, 1U);
    EXPECT_LE(writtenAt, bound);
    EXPECT_EQ(world.documents.size(), 1U);
    EXPECT_EQ(world.completions, 1);
    EXPECT_TRUE(stuck->wasAsked());
}

TEST(IntegrationDiagnosticsTest, AWindowListedTwiceCountsOnce) {
    DiagnosticsWorld world;
    ScopedInstall<ScreenCapture> doubling(
        std::make_shared<DoublingScreenCapture>(world.desktop->screenCapture()));
    const nlohmann::json document = world.run();
    EXPECT_EQ(document["shareableWindowCount"], 3);
    EXPECT_EQ(document["matchedWindowCount"], 3);
    EXPECT_EQ(document["previewCaptureStatus"], "passed");
}

TEST(IntegrationDiagnosticsTest, StateCountsAreIndependentOfEachOther) {
    DiagnosticsWorld world;
    WindowSpec away = titled("away", 500);
    away.space = 2;
    world.desktop->addWindow(world.browser, away);
    world.desktop->minimize(world.editorWindows[1]);
    // A minimized window of a hidden application has both bits.
    world.desktop->hide(world.editor);
    WindowSpec big = titled("big", 0);
    big.fullScreen = true;
    world.desktop->addWindow(world.browser, big);
    world.runtime->runUntilIdle();
    const nlohmann::json document = world.run();
    EXPECT_EQ(document["trackedWindowCount"], 5);
    EXPECT_EQ(document["minimizedWindowCount"], 1);
    EXPECT_EQ(document["otherSpaceWindowCount"], 1);
    EXPECT_EQ(document["fullscreenWindowCount"], 1);
    EXPECT_EQ(document["hiddenWindowCount"], 2);
}

TEST(IntegrationDiagnosticsTest, ReadsTheUsersWelcomeStateLoginItemAndTapOnly) {
    struct Case {
        std::int64_t loginStatus;
        const char* loginName;
    };
    const std::vector<Case> cases = {
        {0, "notRegistered"}, {1, "enabled"}, {2, "requiresApproval"},
        {3, "notFound"},      {7, "unknown"}, {-1, "unknown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loginStatus);
        DiagnosticsWorld world;
        world.loginStatus = c.loginStatus;
        world.tabs = false;
        world.standard->set("completedWelcome", true);
        // A record an earlier run left behind when it died with a hot key
        // suspended.
        world.standard->set(SystemHotKeySuspension::defaultsKey, DefaultsValue::Array{1});
        world.desktop->keyboard().setTapCreationFails(true);
        const nlohmann::json document = world.run();
        EXPECT_EQ(document["launchAtLoginStatus"], c.loginName);
        EXPECT_EQ(document["welcomeCompleted"], true);
        EXPECT_EQ(document["tabsAvailable"], false);
        EXPECT_EQ(document["eventTapAvailable"], false);
        EXPECT_FALSE(world.standard->object(SystemHotKeySuspension::defaultsKey).has_value());
    }
}

}  // namespace
}  // namespace vorsett
