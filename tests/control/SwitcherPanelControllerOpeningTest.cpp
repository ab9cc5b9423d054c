#include <gtest/gtest.h>

#include "control/DisplayChoice.h"
#include "support/ControllerWorld.h"

namespace vorsett {
namespace {

using Api = SwitcherPanelControllerTestApi;
using test::addApp;
using test::ControllerWorld;
using test::numberedScreen;
using test::RecordingPanelSurface;
using test::titled;

// A desktop of one application with three windows, "One" focused.
struct OpeningWorld : ControllerWorld {
    ProcessIdentifier notes = 0;
    // Completions of the preparations asked for, in order.
    std::vector<std::function<void()>> preparations;

    OpeningWorld() {
        notes = addApp(*desktop, "Notes");
        desktop->activate(notes);
        for (const char* title : {"Three", "Two", "One"}) {
            desktop->focus(desktop->addWindow(notes, titled(title)));
            runtime->runUntilIdle();
        }
    }

    // A controller whose preparations the test finishes by hand.
    SwitcherPanelController& makeManual() {
        return make([this](SwitcherPanelController::Dependencies& d) {
            d.snapshotPreparation = [this](std::function<void()> completion) {
                preparations.push_back(std::move(completion));
            };
        });
    }
    // A press whose snapshot comes back at once, with the main queue then run
    // until it has nothing left to do.
    void pressAndFinishPreparation(SwitcherPanelController& controller) {
        controller.prepare();
        preparations.at(0)();
        run();
    }
};

TEST(SwitcherPanelControllerOpening, AFinishedPreparationServesExactlyOneConsumer) {
    OpeningWorld world;
    SwitcherPanelController& controller = world.makeManual();

    // Finished with nobody waiting: kept for the next request.
    controller.prepare();
    controller.prepare();
    ASSERT_EQ(world.preparations.size(), 1u);
    world.preparations[0]();
    EXPECT_TRUE(controller.preparationIsReady());

    controller.requestOverlayOpen(SwitchDirection::forward);
    EXPECT_TRUE(controller.hasSession()) << "a ready preparation starts the session at once";
    EXPECT_FALSE(controller.preparationIsReady());
    EXPECT_EQ(world.preparations.size(), 1u);

    // The next request prepares again, and a request while that runs adds a
    // second waiting start without a second preparation.
    controller.endSession();
    controller.requestOverlayOpen(SwitchDirection::forward);
    controller.requestOverlayOpen(SwitchDirection::forward);
    ASSERT_EQ(world.preparations.size(), 2u);
    EXPECT_EQ(Api::preparationCallbackCount(controller), 2u);
    world.preparations[1]();
    EXPECT_FALSE(controller.preparationIsReady()) << "the waiting work used it";
    EXPECT_EQ(Api::preparationCallbackCount(controller), 0u);
    EXPECT_TRUE(controller.hasSession());
}

// The snapshot of a held press comes back before the overlay's delay ends,
// and the session is built while the delay runs. What the open then shows
// must be what a build at the open would show, whatever changed meanwhile.
TEST(SwitcherPanelControllerOpening, ASessionBuiltDuringTheDelayShowsWhatTheOpenWouldBuild) {
    struct Case {
        const char* name;
        SwitchDirection direction;
        // Done to the desktop between the build and the open.
        std::function<void(OpeningWorld&)> change;
        std::vector<std::string> rows;
        std::string selected;
    };
    const std::vector<Case> cases{
        {"nothing changed", SwitchDirection::forward, nullptr, {"One", "Two", "Three"}, "Two"},
        {"the other direction",
         SwitchDirection::backward,
         nullptr,
         {"One", "Two", "Three"},
         "Three"},
        {"a window opened",
         SwitchDirection::forward,
         [](OpeningWorld& w) { w.desktop->focus(w.desktop->addWindow(w.notes, titled("Four"))); },
         {"Four", "One", "Two", "Three"},
         "One"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpeningWorld world;
        SwitcherPanelController& controller = world.makeManual();
        world.pressAndFinishPreparation(controller);
        ASSERT_TRUE(Api::hasPreparedSession(controller)) << "built while the delay runs";
        ASSERT_FALSE(controller.hasSession()) << "nothing is open before the delay ends";
        EXPECT_FALSE(world.primary()->isVisible());
        if (c.change) {
            c.change(world);
            world.runtime->advance(1);  // the tracker's refresh takes it in
        }

        controller.requestOverlayOpen(c.direction);
        ASSERT_TRUE(controller.hasSession());
        EXPECT_FALSE(Api::hasPreparedSession(controller));
        EXPECT_EQ(world.rowTitles(), c.rows);
        EXPECT_EQ(world.selectedTitle(), c.selected);
        EXPECT_TRUE(world.primary()->isVisible());
    }
}

// A press released before its snapshot came back builds nothing ahead; one
// released after it switches with what was built, unless the windows changed
// meanwhile, and never maps the overlay.
TEST(SwitcherPanelControllerOpening, AQuickSwitchUsesASessionBuiltAheadOnlyWhileItIsCurrent) {
    {
        OpeningWorld world;
        SwitcherPanelController& controller = world.makeManual();
        world.shortcutActive = false;
        world.pressAndFinishPreparation(controller);
        EXPECT_FALSE(Api::hasPreparedSession(controller));
    }
    struct Case {
        const char* name;
        bool windowOpensMeanwhile;
        std::string activated;
    };
    for (const Case& c : {Case{"unchanged", false, "Two"}, Case{"a window opened", true, "One"}}) {
        SCOPED_TRACE(c.name);
        OpeningWorld world;
        SwitcherPanelController& controller = world.makeManual();
        world.pressAndFinishPreparation(controller);
        ASSERT_TRUE(Api::hasPreparedSession(controller));
        if (c.windowOpensMeanwhile) {
            world.desktop->focus(world.desktop->addWindow(world.notes, titled("Four")));
            world.runtime->advance(1);
        }
        world.shortcutActive = false;
        controller.setPreparationIsReady(false);
        controller.activateQuickly(SwitchDirection::forward);
        world.run();
        EXPECT_FALSE(Api::hasPreparedSession(controller));
        EXPECT_FALSE(controller.hasSession());
        EXPECT_FALSE(world.primary()->isVisible()) << "a quick switch maps nothing";
        EXPECT_EQ(world.focusedTitle(), c.activated);
    }
}

TEST(SwitcherPanelControllerOpening, ACompletionOfAnOlderPreparationChangesNothing) {
    OpeningWorld world;
    SwitcherPanelController& controller = world.makeManual();
    controller.requestOverlayOpen(SwitchDirection::forward);
    controller.endSession();  // a new generation; the waiting start is dropped
    world.preparations[0]();
    EXPECT_FALSE(controller.hasSession());
    EXPECT_FALSE(controller.preparationIsReady());
    EXPECT_FALSE(Api::preparationIsRunning(controller));
}

// The press begins the snapshot; the tracker queue is busy (the virtual
// runtime does not run it) when the delay ends and the open is asked for.
TEST(SwitcherPanelControllerOpening, AnOpenDoesNotWaitForASnapshotThePressBegan) {
    OpeningWorld world;
    SwitcherPanelController& controller = world.make();
    controller.prepare();
    world.desktop->focus(world.desktop->addWindow(world.notes, titled("Four")));

    controller.requestOverlayOpen(SwitchDirection::forward);
    ASSERT_TRUE(controller.hasSession()) << "the switch proceeds with the records known";
    EXPECT_EQ(world.rowTitles(), (std::vector<std::string>{"One", "Two", "Three"}));
    EXPECT_EQ(world.selectedTitle(), "Two");
    EXPECT_TRUE(world.primary()->isVisible());

    // The snapshot lands: the open session takes the new window in, below
    // the rows already shown, and the spent snapshot is not kept for the next
    // press.
    world.run();
    EXPECT_EQ(world.rowTitles(), (std::vector<std::string>{"One", "Two", "Three", "Four"}));
    EXPECT_FALSE(controller.preparationIsReady());
    controller.endSession();
    controller.prepare();
    EXPECT_TRUE(Api::preparationIsRunning(controller)) << "the next press takes its own";
}

TEST(SwitcherPanelControllerOpening, AnOpenWaitsForTheSnapshotWhenNoWindowIsKnownYet) {
    ControllerWorld world;
    SwitcherPanelController& controller = world.make();
    const ProcessIdentifier notes = addApp(*world.desktop, "Notes");
    world.desktop->activate(notes);
    world.desktop->focus(world.desktop->addWindow(notes, titled("One")));

    controller.prepare();
    controller.requestOverlayOpen(SwitchDirection::forward);
    EXPECT_FALSE(controller.hasSession()) << "an empty list would end the switch at once";
    world.run();
    ASSERT_TRUE(controller.hasSession());
    EXPECT_EQ(world.rowTitles(), (std::vector<std::string>{"One"}));
    EXPECT_TRUE(world.outcomes.empty() || world.outcomes[0].first != OverlayOpenOutcome::noTargets);
}

// Right after the start the tracker's first read may have published some
// windows and not yet which one has the focus: a Tab typed then would step
// from the wrong row, so the open waits for the first whole listing.
TEST(SwitcherPanelControllerOpening, AnOpenWaitsForTheFirstWholeListingOfTheWindows) {
    ControllerWorld world;
    world.startsTracking = false;
    const ProcessIdentifier notes = addApp(*world.desktop, "Notes");
    world.desktop->activate(notes);
    const WindowNumber one = world.desktop->addWindow(notes, titled("One"));
    world.desktop->addWindow(notes, titled("Two"));
    world.desktop->addWindow(notes, titled("Three"));
    world.desktop->focus(one);
    SwitcherPanelController& controller = world.make();
    std::vector<WindowModel> partial;
    for (const std::string title : {"Read so far", "Also read so far"}) {
        WindowModel model;
        model.identity =
            WindowIdentity{notes, static_cast<std::uint32_t>(9000 + partial.size()), std::nullopt};
        model.title = title;
        partial.push_back(model);
    }
    world.store->reconcileWindows(partial, std::nullopt);

    controller.prepare();
    controller.requestOverlayOpen(SwitchDirection::forward);
    EXPECT_FALSE(controller.hasSession()) << "the windows known so far are not all of them";
    world.tracker->startTracking();
    world.run();
    ASSERT_TRUE(controller.hasSession());
    ASSERT_GE(world.rowTitles().size(), 3u);
    EXPECT_EQ(world.rowTitles().front(), "One");
    EXPECT_EQ(world.selectedTitle(), world.rowTitles()[1]);
}

TEST(SwitcherPanelControllerOpening, ASecondOpenSupersedesTheFirstAndTheFirstFrameIsReportedOnce) {
    OpeningWorld world;
    SwitcherPanelController& controller = world.makeManual();
    controller.requestOverlayOpen(SwitchDirection::forward);
    controller.requestOverlayOpen(SwitchDirection::forward);
    ASSERT_EQ(world.outcomes.size(), 1u);
    EXPECT_EQ(world.outcomes[0].first, OverlayOpenOutcome::superseded);

    world.preparations[0]();
    ASSERT_TRUE(world.primary()->isVisible());
    ASSERT_FALSE(world.primary()->displayLinks.empty());
    auto link = world.primary()->displayLinks.back();
    world.runtime->advance(0.04);
    link->fire();
    link->fire();
    ASSERT_EQ(world.outcomes.size(), 2u);
    EXPECT_EQ(world.outcomes[1].first, OverlayOpenOutcome::presented);
    EXPECT_NEAR(world.outcomes[1].second, 0.04, 1e-9);
    EXPECT_FALSE(link->isValid());
    EXPECT_FALSE(Api::hasDisplayLink(controller));

    int latencyLines = 0;
    for (const LogRecord& record : world.log.records()) {
        // 40 ms, or 39 when the clock's sum falls just short: milliseconds are truncated.
        latencyLines += record.message.starts_with("Overlay frame presented ") &&
                        record.message.ends_with(" ms after the open request");
    }
    EXPECT_EQ(latencyLines, 1);

    // Closing after presentation reports nothing more.
    controller.endSession();
    EXPECT_EQ(world.outcomes.size(), 2u);
}

TEST(SwitcherPanelControllerOpening, ClosingBeforeTheFirstFrameReportsItSo) {
    OpeningWorld world;
    SwitcherPanelController& controller = world.make();
    world.open();
    ASSERT_TRUE(controller.hasSession());
    controller.endSession();
    ASSERT_EQ(world.outcomes.size(), 1u);
    EXPECT_EQ(world.outcomes[0].first, OverlayOpenOutcome::closedBeforePresentation);
    EXPECT_FALSE(world.primary()->displayLinks.back()->isValid());
}

TEST(SwitcherPanelControllerOpening, NoTargetsEndsTheSession) {
    ControllerWorld world;  // no application at all
    SwitcherPanelController& controller = world.make();
    world.open();
    EXPECT_FALSE(controller.hasSession());
    ASSERT_EQ(world.outcomes.size(), 1u);
    EXPECT_EQ(world.outcomes[0].first, OverlayOpenOutcome::noTargets);
    EXPECT_EQ(world.sessionDidEndCount, 1);
    EXPECT_FALSE(world.primary()->isVisible());
    EXPECT_TRUE(world.log.contains("Session not created: no switch targets"));
}

TEST(SwitcherPanelControllerOpening, AVanishedFilterMovesToTheMostRecentApplication) {
    OpeningWorld world;
    ProcessIdentifier mail = addApp(*world.desktop, "Mail");
    WindowNumber inbox = world.desktop->addWindow(mail, titled("Inbox", 400));
    world.desktop->activate(mail);
    world.desktop->focus(inbox);
    SwitcherPanelController& controller = world.make();
    // Narrowed to an application that then quits.
    ProcessIdentifier gone = addApp(*world.desktop, "Gone");
    world.desktop->activate(gone);
    world.run();
    controller.filterToFrontmostApplication();
    ASSERT_EQ(Api::applicationFilter(controller), "com.example.Gone");
    world.desktop->terminate(gone);
    world.desktop->activate(mail);
    world.desktop->focus(inbox);
    world.run();
    ASSERT_EQ(world.titles().front(), "Inbox");

    world.open();
    EXPECT_EQ(Api::applicationFilter(controller), "com.example.Mail");
    EXPECT_EQ(Api::applicationFilterTitle(controller), "Mail");
    EXPECT_TRUE(Api::sessionStartedWithApplicationFilter(controller));
    EXPECT_EQ(world.rowTitles(), std::vector<std::string>{"Inbox"});
}

TEST(SwitcherPanelControllerOpening, AFilterOfTheFrontmostApplicationListsOnlyItsWindows) {
    OpeningWorld world;
    ProcessIdentifier mail = addApp(*world.desktop, "Mail");
    world.desktop->addWindow(mail, titled("Inbox", 400));
    SwitcherPanelController& controller = world.make();
    controller.filterToFrontmostApplication();
    EXPECT_EQ(Api::applicationFilterTitle(controller), "Notes");
    world.open();
    EXPECT_EQ(world.rowTitles(), (std::vector<std::string>{"One", "Two", "Three"}));

    // An inventory change keeps the narrowing: no other application joins.
    world.desktop->openWindow(mail, titled("Drafts", 500));
    world.settle(1);
    world.tracker->windowsDidChange();
    EXPECT_EQ(world.rowTitles(), (std::vector<std::string>{"One", "Two", "Three"}));
}

// A program that installed no desktop entry has no bundle identifier; the
// windows of the current application are then those of its process, not
// those of whichever named application was used last.
TEST(SwitcherPanelControllerOpening,
     AFilterOfAnApplicationWithoutBundleIdentifierListsItsOwnWindows) {
    OpeningWorld world;
    ApplicationSpec unnamed;
    unnamed.name = "term";
    const ProcessIdentifier term = world.desktop->addApplication(unnamed);
    world.desktop->activate(term);
    for (const char* title : {"shell 2", "shell 1"}) {
        world.desktop->focus(world.desktop->addWindow(term, titled(title, 500)));
        world.run();
    }
    SwitcherPanelController& controller = world.make();
    controller.filterToFrontmostApplication();
    EXPECT_EQ(Api::applicationFilter(controller), "");
    EXPECT_EQ(Api::applicationFilterTitle(controller), "term");

    world.open();
    EXPECT_EQ(world.rowTitles(), (std::vector<std::string>{"shell 1", "shell 2"}));
    EXPECT_EQ(Api::applicationFilterProcess(controller), std::optional<ProcessIdentifier>(term));
    controller.endSession();
    world.run();

    // Once its windows are gone, the filter follows the user as for any
    // application that lost its last window.
    controller.filterToFrontmostApplication();
    world.desktop->terminate(term);
    world.desktop->activate(world.notes);
    world.settle(1);
    ASSERT_EQ(world.titles(), (std::vector<std::string>{"One", "Two", "Three"}));
    world.open();
    EXPECT_EQ(Api::applicationFilter(controller), "com.example.Notes");
    EXPECT_EQ(world.rowTitles(), (std::vector<std::string>{"One", "Two", "Three"}));
}

struct PrewarmCase {
    int screenCount;
    AppSettings::DisplayVisibility visibility;
    std::size_t prewarmed;
};

TEST(SwitcherPanelControllerOpening, PrewarmsOnlyWithTwoScreensShowingAllDisplays) {
    using V = AppSettings::DisplayVisibility;
    for (const PrewarmCase& c :
         {PrewarmCase{1, V::allDisplays, 0}, PrewarmCase{2, V::focusedDisplay, 0},
          PrewarmCase{2, V::mainDisplay, 0}, PrewarmCase{2, V::allDisplays, 1}}) {
        OpeningWorld world;
        std::vector<Screen> screens{numberedScreen(1, Rect{0, 0, 1440, 900})};
        if (c.screenCount == 2) {
            screens.push_back(numberedScreen(2, Rect{1440, 0, 1920, 1080}));
        }
        world.screens->setScreens(screens);
        world.appSettings->setDisplayVisibility(c.visibility);
        SwitcherPanelController& controller = world.makeManual();
        controller.prepare();
        SCOPED_TRACE(c.screenCount);
        ASSERT_EQ(Api::additionalDisplays(controller).size(), c.prewarmed);
        if (c.prewarmed == 1) {
            EXPECT_EQ(Api::additionalDisplays(controller), std::vector<std::uint32_t>{2});
            auto surface = std::static_pointer_cast<RecordingPanelSurface>(
                Api::additionalSurface(controller, 2));
            // Ordered in, invisible, transparent to the pointer, on its display.
            EXPECT_TRUE(surface->isVisible());
            EXPECT_EQ(surface->alpha(), 0);
            EXPECT_TRUE(surface->ignoresMouseEvents);
            ASSERT_TRUE(surface->screen());
            EXPECT_EQ(surface->screen()->displayIdentifier, 2u);
            EXPECT_TRUE(surface->hoverDidChange) << "its content view is wired";
        }
    }
}

TEST(SwitcherPanelControllerOpening, HiddenSurfacesAreReleasedAfterTheirDelay) {
    OpeningWorld world;
    world.screens->setScreens(
        {numberedScreen(1, Rect{0, 0, 1440, 900}), numberedScreen(2, Rect{1440, 0, 1920, 1080})});
    world.appSettings->setDisplayVisibility(AppSettings::DisplayVisibility::allDisplays);
    SwitcherPanelController& controller = world.make([](SwitcherPanelController::Dependencies& d) {
        d.hiddenSurfaceReleaseDelay = 10;
        d.snapshotPreparation = [](std::function<void()>) {};  // never finishes
    });
    controller.prepare();
    ASSERT_EQ(Api::additionalDisplays(controller).size(), 1u);
    auto surface = Api::additionalSurface(controller, 2);

    // The session ends (here: before it began): the panel is hidden and kept.
    controller.endSession();
    EXPECT_FALSE(surface->isVisible());
    world.runtime->advance(9.9);
    EXPECT_EQ(Api::additionalDisplays(controller).size(), 1u);

    // A new preparation within the delay cancels the release.
    controller.prepare();
    world.runtime->advance(20);
    EXPECT_EQ(Api::additionalDisplays(controller).size(), 1u);
    EXPECT_FALSE(Api::hasPendingSurfaceRelease(controller));

    surface.reset();
    controller.endSession();
    world.runtime->advance(10.1);
    EXPECT_TRUE(Api::additionalDisplays(controller).empty());
    EXPECT_EQ(world.factory->alive().size(), 1u) << "only the primary surface is left";
}

TEST(SwitcherPanelControllerOpening, AStartAfterTheShortcutEndedStoresTheSessionUnseen) {
    OpeningWorld world;
    SwitcherPanelController& controller = world.makeManual();
    world.shortcutActive = false;
    controller.requestOverlayOpen(SwitchDirection::forward);
    controller.move(SwitchDirection::forward);
    world.preparations[0]();

    ASSERT_TRUE(controller.hasSession());
    EXPECT_FALSE(world.primary()->isVisible());
    EXPECT_TRUE(world.primary()->appliedModels.empty());
    EXPECT_EQ(world.selectedTitle(), "Three") << "the queued move was applied";
    ASSERT_EQ(world.outcomes.size(), 1u);
    EXPECT_EQ(world.outcomes[0].first, OverlayOpenOutcome::hiddenAfterShortcutEnded);
    EXPECT_EQ(world.sessionDidEndCount, 0);
    EXPECT_TRUE(Api::pendingSessionActions(controller).empty());
}

TEST(SwitcherPanelControllerOpening, PresentingStartsTheSessionState) {
    OpeningWorld world;
    world.permissions->screenRecording = true;
    SwitcherPanelController& controller = world.make();
    world.open();
    ASSERT_TRUE(controller.hasSession());
    EXPECT_TRUE(Api::sessionHasScreenRecordingPermission(controller));
    EXPECT_TRUE(controller.modifierReleaseCanCommit());
    EXPECT_EQ(world.selectedTitle(), "Two");
    EXPECT_TRUE(world.primary()->isVisible());
    EXPECT_TRUE(world.primary()->isKeyWindow());
    ASSERT_FALSE(world.primary()->appliedModels.empty());
    EXPECT_TRUE(world.primary()->appliedAsPrimary.back());
    EXPECT_EQ(world.primary()->lastModel()->targets.size(), 3u);
    EXPECT_EQ(world.sessionDidPresentCount, 1);
}

TEST(SwitcherPanelControllerOpening, OutcomeRawValuesReadBack) {
    for (OverlayOpenOutcome outcome :
         {OverlayOpenOutcome::presented, OverlayOpenOutcome::closedBeforePresentation,
          OverlayOpenOutcome::noTargets, OverlayOpenOutcome::resolvedBeforePresentation,
          OverlayOpenOutcome::hiddenAfterShortcutEnded, OverlayOpenOutcome::superseded}) {
        EXPECT_EQ(overlayOpenOutcomeFromRawValue(overlayOpenOutcomeRawValue(outcome)), outcome);
    }
    EXPECT_EQ(overlayOpenOutcomeRawValue(OverlayOpenOutcome::superseded), "superseded");
    EXPECT_FALSE(overlayOpenOutcomeFromRawValue("Superseded"));
}

TEST(SwitcherPanelControllerOpening, ANewControllerStartsHiddenWithTheDefaultOverlayKeys) {
    OpeningWorld world;
    SwitcherPanelController& controller = world.make();
    EXPECT_FALSE(world.primary()->isVisible());
    EXPECT_TRUE(Api::additionalDisplays(controller).empty());
    EXPECT_TRUE(controller.modifierReleaseCanCommit());
    EXPECT_EQ(Api::overlaySearchShortcut(controller),
              (KeyboardShortcut{1, ModifierFlags::command, "S"}));
    EXPECT_EQ(Api::overlayRowsShortcut(controller),
              (KeyboardShortcut{15, ModifierFlags::command, "R"}));
    EXPECT_FALSE(Api::overlayGroupToggleShortcut(controller));
    EXPECT_EQ(DisplayChoice::orderedDisplayIdentifiers({{3, Rect{}, true}, {4, Rect{}, false}},
                                                       std::uint32_t{9}),
              (std::vector<std::uint32_t>{3, 4}));
    EXPECT_EQ(DisplayChoice::orderedDisplayIdentifiers({{3, Rect{}, true}, {4, Rect{}, false}},
                                                       std::uint32_t{4}),
              (std::vector<std::uint32_t>{4, 3}));
    world.monitors->pointer = Point{5000, 5000};
    EXPECT_FALSE(Api::screenUnderPointer(controller));
    world.monitors->pointer = Point{10, 10};
    EXPECT_EQ(Api::screenUnderPointer(controller)->displayIdentifier, 1u);
}

}  // namespace
}  // namespace vorsett
