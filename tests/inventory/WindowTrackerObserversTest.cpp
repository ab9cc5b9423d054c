#include <gtest/gtest.h>

#include <limits>

#include "platform/Log.h"
#include "support/TrackerWorld.h"

namespace vorsett {
namespace {

using Api = WindowTrackerTestApi;

using test::addApp;
using test::titled;
using test::TrackerWorld;
using Registration = WindowTracker::AccessibilityNotificationRegistration;

const std::vector<std::string> applicationNames = {"AXFocusedWindowChanged", "AXMainWindowChanged",
                                                   "AXWindowCreated"};
const std::vector<std::string> windowNames = {"AXWindowMoved",        "AXWindowResized",
                                              "AXWindowMiniaturized", "AXWindowDeminiaturized",
                                              "AXUIElementDestroyed", "AXTitleChanged"};
constexpr double noDeadline = std::numeric_limits<double>::infinity();

WindowModel modelFor(ProcessIdentifier pid, WindowNumber number, const AXElement& element) {
    WindowModel model;
    model.identity = WindowIdentity{pid, number, std::nullopt};
    model.accessibilityElement = element;
    model.title = "Window " + std::to_string(number);
    return model;
}

// Runs one observer pass on the tracker queue.
bool pass(TrackerWorld& world, const std::vector<WindowModel>& models,
          const std::set<ProcessIdentifier>& processes, double deadline = noDeadline) {
    bool finished = false;
    world.onQueue([&](WindowTracker& tracker) {
        finished = Api::installAccessibilityObservers(tracker, models, processes, deadline);
    });
    world.runtime->runUntilIdle();
    return finished;
}

Registration applicationRecord(TrackerWorld& world, ProcessIdentifier pid) {
    Registration record;
    world.onQueue([&](WindowTracker& tracker) {
        auto found = Api::applicationRegistrations(tracker).find(pid);
        if (found != Api::applicationRegistrations(tracker).end()) {
            record = found->second;
        }
    });
    return record;
}

TEST(WindowTrackerObservers, TrackingRegistersTheApplicationAndWindowNamesOnce) {
    TrackerWorld world;
    ProcessIdentifier app = addApp(*world.desktop, "Notes");
    WindowNumber first = world.desktop->addWindow(app, titled("First"));
    WindowNumber second = world.desktop->addWindow(app, titled("Second", 300));
    world.start();
    world.settle(2);  // several refreshes, each running the pass twice

    ASSERT_EQ(world.desktop->observerCount(), 1u);
    AXElement application = world.desktop->applicationElement(app);
    for (const std::string& name : applicationNames) {
        EXPECT_EQ(world.desktop->registrationCount(application, name), 1u) << name;
    }
    for (WindowNumber window : {first, second}) {
        for (const std::string& name : windowNames) {
            EXPECT_EQ(world.desktop->registrationCount(world.desktop->windowElement(window), name),
                      1u)
                << name;
        }
    }
    world.onQueue([&](WindowTracker& tracker) {
        ASSERT_EQ(Api::accessibilityObservers(tracker).count(app), 1u);
        EXPECT_TRUE(Api::accessibilityObservers(tracker).at(app)->isAttachedToMainRunLoop());
        EXPECT_EQ(Api::accessibilityObservation(tracker).windows.size(), 2u);
    });
    EXPECT_FLOAT_EQ(world.desktop->messagingTimeout(application), 0.005f);
}

TEST(WindowTrackerObservers, UnsupportedAndAlreadyRegisteredNamesCountAsDone) {
    struct Case {
        const char* label;
        std::function<void(SimulatedDesktop&, ProcessIdentifier)> shape;
    };
    const Case cases[] = {
        {"unsupported",
         [](SimulatedDesktop& d, ProcessIdentifier p) {
             d.setNotificationUnsupported(p, "AXWindowCreated");
         }},
        {"already registered",
         [](SimulatedDesktop& d, ProcessIdentifier p) {
             d.failRegistrations(p, AXError::notificationAlreadyRegistered);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TrackerWorld world;
        ProcessIdentifier app = addApp(*world.desktop, "Notes");
        world.tracker = nullptr;
        world.make();
        c.shape(*world.desktop, app);
        ASSERT_TRUE(pass(world, {}, {app}));
        Registration record = applicationRecord(world, app);
        EXPECT_EQ(record.completed,
                  std::set<std::string>(applicationNames.begin(), applicationNames.end()));
        EXPECT_EQ(record.failureCount, 0);
        EXPECT_FALSE(record.retryAt.has_value());
    }
}

TEST(WindowTrackerObservers, FailingRegistrationsBackOffAndRecoveryDropsTheCache) {
    TrackerWorld world;
    ProcessIdentifier app = addApp(*world.desktop, "Notes");
    world.make();
    world.desktop->failRegistrations(app, AXError::cannotComplete);

    // Each failed attempt doubles the wait, up to a minute; a pass before the time leaves
    // the record alone.
    const double expectedDelays[] = {1, 2, 4, 8, 16, 32, 60, 60};
    for (int64_t attempt = 0; attempt < 8; ++attempt) {
        double started = world.runtime->uptime();
        ASSERT_TRUE(pass(world, {}, {app}));
        Registration record = applicationRecord(world, app);
        EXPECT_EQ(record.failureCount, attempt + 1);
        ASSERT_TRUE(record.retryAt.has_value());
        EXPECT_DOUBLE_EQ(*record.retryAt - started, expectedDelays[attempt]);
        world.runtime->advance(expectedDelays[attempt] / 2);
        ASSERT_TRUE(pass(world, {}, {app}));
        EXPECT_EQ(applicationRecord(world, app).failureCount, attempt + 1);
        world.runtime->advance(expectedDelays[attempt] / 2);
    }

    uint64_t tokenBefore = 0;
    world.onQueue([&](WindowTracker& tracker) {
        tokenBefore = Api::cacheGenerations(tracker).processTokens.count(app) > 0
                          ? Api::cacheGenerations(tracker).processTokens.at(app)
                          : 0;
    });
    world.desktop->failRegistrations(app, AXError::success);
    ASSERT_TRUE(pass(world, {}, {app}));
    Registration record = applicationRecord(world, app);
    EXPECT_EQ(record.completed.size(), applicationNames.size());
    EXPECT_EQ(record.failureCount, 0);
    EXPECT_FALSE(record.retryAt.has_value());
    // What was read while the application could not report changes is read again.
    world.onQueue([&](WindowTracker& tracker) {
        EXPECT_GT(Api::cacheGenerations(tracker).processTokens.at(app), tokenBefore);
    });
}

TEST(WindowTrackerObservers, ObserverThatCannotBeCreatedIsRetriedAndNothingElseIsRegistered) {
    TrackerWorld world;
    ProcessIdentifier app = addApp(*world.desktop, "Notes");
    WindowNumber window = world.desktop->addWindow(app, titled("Only"));
    world.make();
    world.desktop->setObserverCreationFails(app, true);
    WindowModel model = modelFor(app, window, world.desktop->windowElement(window));

    double started = world.runtime->uptime();
    ASSERT_TRUE(pass(world, {model}, {app}));
    EXPECT_EQ(world.desktop->observerCount(), 0u);
    Registration record = applicationRecord(world, app);
    EXPECT_EQ(record.failureCount, 1);
    EXPECT_EQ(record.retryAt, std::optional<double>(started + 1));
    world.onQueue([&](WindowTracker& tracker) {
        EXPECT_TRUE(Api::accessibilityObservation(tracker).windows.empty());
    });

    world.desktop->setObserverCreationFails(app, false);
    ASSERT_TRUE(pass(world, {model}, {app}));  // still waiting
    EXPECT_EQ(world.desktop->observerCount(), 0u);
    world.runtime->advance(1);
    ASSERT_TRUE(pass(world, {model}, {app}));
    EXPECT_EQ(world.desktop->observerCount(), 1u);
    EXPECT_EQ(world.desktop->registrationCount(world.desktop->windowElement(window),
                                               "AXUIElementDestroyed"),
              1u);
}

TEST(WindowTrackerObservers, PassCutByTheDeadlineGoesOnWhereItStopped) {
    TrackerWorld world;
    ProcessIdentifier app = addApp(*world.desktop, "Notes");
    WindowNumber first = world.desktop->addWindow(app, titled("First"));
    WindowNumber second = world.desktop->addWindow(app, titled("Second", 300));
    // Each reading of the tracker clock takes a millisecond, so that a deadline falls
    // between two registrations.
    double clock = 0;
    WindowTracker::Environment environment;
    environment.currentTime = [&clock] { return clock += 0.001; };
    world.make(environment);
    std::vector<WindowModel> models = {
        modelFor(app, first, world.desktop->windowElement(first)),
        modelFor(app, second, world.desktop->windowElement(second)),
    };

    // Already past: nothing changes.
    EXPECT_FALSE(pass(world, models, {app}, 0));
    EXPECT_EQ(world.desktop->observerCount(), 0u);
    EXPECT_TRUE(applicationRecord(world, app).completed.empty());

    int cutPasses = 0;
    while (!pass(world, models, {app}, clock + 0.0095)) {
        cutPasses += 1;
        ASSERT_LT(cutPasses, 100);
        Registration record = applicationRecord(world, app);
        EXPECT_EQ(record.failureCount, 0);
        EXPECT_FALSE(record.retryAt.has_value());
    }
    EXPECT_GT(cutPasses, 2);
    // Every name ends up registered exactly once, however many passes it took.
    AXElement application = world.desktop->applicationElement(app);
    for (const std::string& name : applicationNames) {
        EXPECT_EQ(world.desktop->registrationCount(application, name), 1u) << name;
    }
    for (WindowNumber window : {first, second}) {
        for (const std::string& name : windowNames) {
            EXPECT_EQ(world.desktop->registrationCount(world.desktop->windowElement(window), name),
                      1u)
                << name;
        }
    }
}

// A window whose element changed is registered anew over passes cut by the
// deadline: a pass must not unregister the old element again and throw away
// what the passes before it registered for the new one, or the observers of a
// slow application would never be installed and no refresh would end.
TEST(WindowTrackerObservers, ElementChangeCutByTheDeadlineStillFinishes) {
    TrackerWorld world;
    ProcessIdentifier app = addApp(*world.desktop, "Notes");
    WindowNumber a = world.desktop->addWindow(app, titled("A"));
    WindowNumber b = world.desktop->addWindow(app, titled("B", 300));
    double clock = 0;
    WindowTracker::Environment environment;
    environment.currentTime = [&clock] { return clock += 0.001; };
    world.make(environment);
    AXElement elementA = world.desktop->windowElement(a);
    AXElement elementB = world.desktop->windowElement(b);
    ASSERT_TRUE(pass(world, {modelFor(app, a, elementA)}, {app}));

    int cutPasses = 0;
    while (!pass(world, {modelFor(app, a, elementB)}, {app}, clock + 0.0075)) {
        cutPasses += 1;
        ASSERT_LT(cutPasses, 50) << "the passes never get through the changed element";
    }
    EXPECT_GT(cutPasses, 0);
    for (const std::string& name : windowNames) {
        EXPECT_EQ(world.desktop->registrationCount(elementA, name), 0u) << name;
        EXPECT_EQ(world.desktop->registrationCount(elementB, name), 1u) << name;
    }
}

TEST(WindowTrackerObservers, WindowsAreObservedThroughTheRightElement) {
    TrackerWorld world;
    ProcessIdentifier app = addApp(*world.desktop, "Notes");
    WindowNumber a = world.desktop->addWindow(app, titled("A"));
    WindowNumber b = world.desktop->addWindow(app, titled("B", 300));
    world.make();
    AXElement elementA = world.desktop->windowElement(a);
    AXElement elementB = world.desktop->windowElement(b);

    ASSERT_TRUE(pass(world, {modelFor(app, a, elementA)}, {app}));
    EXPECT_EQ(world.desktop->registrationCount(elementA, "AXWindowMoved"), 1u);

    // The same identity now stands for another element: the old one loses its
    // registrations and the new one starts with a fresh record.
    ASSERT_TRUE(pass(world, {modelFor(app, a, elementB)}, {app}));
    for (const std::string& name : windowNames) {
        EXPECT_EQ(world.desktop->registrationCount(elementA, name), 0u) << name;
        EXPECT_EQ(world.desktop->registrationCount(elementB, name), 1u) << name;
    }

    // A target with an action element is observed through it.
    AXElement custom = world.desktop->addCustomElement(elementA, "AXRadioButton");
    WindowModel tab = modelFor(app, a, elementA);
    tab.identity.accessibilityIdentifier = 7;
    tab.accessibilityActionElement = custom;
    ASSERT_TRUE(pass(world, {tab}, {app}));
    EXPECT_EQ(world.desktop->registrationCount(custom, "AXUIElementDestroyed"), 1u);
    EXPECT_EQ(world.desktop->registrationCount(elementB, "AXUIElementDestroyed"), 0u);

    // Two records asking for different elements under one identity keep the first.
    LogCapture capture;
    WindowModel clash = modelFor(app, b, elementA);
    WindowModel clash2 = modelFor(app, b, elementB);
    ASSERT_TRUE(pass(world, {clash, clash2}, {app}));
    EXPECT_TRUE(
        capture.contains("Duplicate window identity while installing accessibility "
                         "observers"));
    EXPECT_EQ(world.desktop->registrationCount(elementA, "AXWindowMoved"), 1u);
    EXPECT_EQ(world.desktop->registrationCount(elementB, "AXWindowMoved"), 0u);
}

TEST(WindowTrackerObservers, ChatHostWindowsAreObservedOnceForTitleChanges) {
    TrackerWorld world;
    ProcessIdentifier discord = addApp(*world.desktop, "Discord", "com.hnc.Discord");
    WindowNumber host = world.desktop->addWindow(discord, titled("Discord"));
    world.make();
    AXElement hostElement = world.desktop->windowElement(host);
    WindowIdentity hostIdentity{discord, host, std::nullopt};
    std::vector<WindowModel> servers;
    for (uint64_t server = 1; server <= 3; ++server) {
        WindowModel entry = modelFor(discord, host, hostElement);
        entry.identity.accessibilityIdentifier = server;
        entry.applicationBundleIdentifier = "com.hnc.Discord";
        entry.destinationKind = WindowDestinationKind::windowLevelDestination;
        entry.countsAsSeparateWindow = true;
        entry.containerIdentity = hostIdentity;
        servers.push_back(entry);
    }
    ASSERT_TRUE(pass(world, servers, {discord}));
    EXPECT_EQ(world.desktop->registrationCount(hostElement, "AXTitleChanged"), 1u);
    EXPECT_EQ(world.desktop->registrationCount(hostElement, "AXWindowMoved"), 1u);
    world.onQueue([&](WindowTracker& tracker) {
        const auto& observation = Api::accessibilityObservation(tracker);
        EXPECT_EQ(observation.windows.count(hostIdentity), 1u);
        EXPECT_EQ(observation.groupTitles.count(hostIdentity), 1u);
    });

    // The host goes: its title registration is removed with it.
    ASSERT_TRUE(pass(world, {}, {discord}));
    EXPECT_EQ(world.desktop->registrationCount(hostElement, "AXTitleChanged"), 0u);
    world.onQueue([&](WindowTracker& tracker) {
        EXPECT_TRUE(Api::accessibilityObservation(tracker).groupTitles.empty());
        EXPECT_TRUE(Api::accessibilityObservation(tracker).windows.empty());
    });
}

// A chat host window's title is watched twice over, as a window and as the host of its
// workspace entries, through the one registration its element can hold: it stays while
// either still wants it and goes with the last.
TEST(WindowTrackerObservers, HostWindowTitleRegistrationStaysWhileTheWindowOrTheHostWantsIt) {
    TrackerWorld world;
    ProcessIdentifier slack = addApp(*world.desktop, "Slack", "com.tinyspeck.slackmacgap");
    WindowNumber host = world.desktop->addWindow(slack, titled("general - Acme - Slack"));
    world.make();
    AXElement hostElement = world.desktop->windowElement(host);
    WindowIdentity hostIdentity{slack, host, std::nullopt};
    std::vector<WindowModel> workspaces;
    for (uint64_t workspace = 1; workspace <= 2; ++workspace) {
        WindowModel entry = modelFor(slack, host, hostElement);
        entry.identity.accessibilityIdentifier = workspace;
        entry.applicationBundleIdentifier = "com.tinyspeck.slackmacgap";
        entry.destinationKind = WindowDestinationKind::windowLevelDestination;
        entry.containerIdentity = hostIdentity;
        workspaces.push_back(entry);
    }
    WindowModel plain = modelFor(slack, host, hostElement);
    plain.applicationBundleIdentifier = "com.tinyspeck.slackmacgap";
    auto titleRegistrations = [&] {
        return world.desktop->registrationCount(hostElement, "AXTitleChanged");
    };

    ASSERT_TRUE(pass(world, workspaces, {slack}));
    EXPECT_EQ(titleRegistrations(), 1u);
    // Workspaces no longer split: the window alone wants the title.
    ASSERT_TRUE(pass(world, {plain}, {slack}));
    EXPECT_EQ(titleRegistrations(), 1u);
    world.onQueue([&](WindowTracker& tracker) {
        EXPECT_TRUE(Api::accessibilityObservation(tracker).groupTitles.empty());
    });
    ASSERT_TRUE(pass(world, workspaces, {slack}));
    EXPECT_EQ(titleRegistrations(), 1u);
    ASSERT_TRUE(pass(world, {}, {slack}));
    EXPECT_EQ(titleRegistrations(), 0u);
}

// A window is read before its renames are watched. One renamed in between shows another
// title than it was listed with once the watch is made, and its application is read again;
// a window listed as it is, or one without a title of its own (listed under another name),
// costs no second reading, nor does a window whose renames were watched already.
TEST(WindowTrackerObservers, WindowRenamedBeforeItsRenamesAreWatchedHasItsApplicationReadAgain) {
    struct Case {
        const char* label;
        std::string shown;
        std::string listed;
        bool watchedBefore;
        bool readAgain;
    };
    const Case cases[] = {
        {"listed as it is", "make", "make", false, false},
        {"renamed after it was read", "make: step 2", "make", false, true},
        {"no title of its own", "", "Terminal", false, false},
        {"renamed while watched", "make: step 2", "make", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TrackerWorld world;
        ProcessIdentifier app = addApp(*world.desktop, "Terminal");
        WindowNumber window =
            world.desktop->addWindow(app, titled(c.watchedBefore ? c.listed : c.shown));
        world.make();
        WindowModel model = modelFor(app, window, world.desktop->windowElement(window));
        model.title = c.listed;
        if (c.watchedBefore) {
            ASSERT_TRUE(pass(world, {model}, {app}));
            world.desktop->setTitle(window, c.shown);
        }
        auto readAgain = [&] {
            return world.read([&](WindowTracker& tracker) {
                return Api::cacheGenerations(tracker).processTokens.count(app) > 0;
            });
        };
        ASSERT_FALSE(readAgain());
        ASSERT_TRUE(pass(world, {model}, {app}));
        EXPECT_EQ(readAgain(), c.readAgain);
    }
}

TEST(WindowTrackerObservers, TabBarsAreFoundThroughTheirTabsAndKeptWithoutAsking) {
    TrackerWorld world;
    ProcessIdentifier app = addApp(*world.desktop, "Terminal");
    WindowNumber window = world.desktop->addWindow(app, titled("Shell"));
    world.desktop->addInWindowTabs(window, {"one", "two"});
    world.make();
    AXElement windowElement = world.desktop->windowElement(window);
    std::vector<AXElement> tabs = world.desktop->tabElements(window);
    ASSERT_EQ(tabs.size(), 2u);
    std::vector<WindowModel> models;
    for (size_t i = 0; i < tabs.size(); ++i) {
        WindowModel tab = modelFor(app, window, windowElement);
        tab.identity.accessibilityIdentifier = i + 1;
        tab.accessibilityActionElement = tabs[i];
        tab.parentIdentity = WindowIdentity{app, window, std::nullopt};
        models.push_back(tab);
    }
    AXElement bar = world.desktop->tabGroupElement(window);

    ASSERT_TRUE(pass(world, models, {app}));
    EXPECT_EQ(world.desktop->registrationCount(bar, "AXValueChanged"), 1u);
    EXPECT_FLOAT_EQ(world.desktop->messagingTimeout(tabs[0]), 0.005f);

    int64_t served = world.desktop->requestsServed(app);
    ASSERT_TRUE(pass(world, models, {app}));
    EXPECT_EQ(world.desktop->requestsServed(app), served);

    // No tabs left: the bar is no longer observed.
    ASSERT_TRUE(pass(world, {modelFor(app, window, windowElement)}, {app}));
    EXPECT_EQ(world.desktop->registrationCount(bar, "AXValueChanged"), 0u);
    world.onQueue([&](WindowTracker& tracker) {
        EXPECT_TRUE(Api::accessibilityObservation(tracker).tabBars.empty());
    });
}

TEST(WindowTrackerObservers, DepartedProcessLosesItsObserverAndRegistrations) {
    TrackerWorld world;
    ProcessIdentifier notes = addApp(*world.desktop, "Notes");
    world.desktop->addWindow(notes, titled("Note"));
    ProcessIdentifier mail = addApp(*world.desktop, "Mail");
    WindowNumber inbox = world.desktop->addWindow(mail, titled("Inbox", 300));
    world.start();
    world.settle(1);
    ASSERT_EQ(world.desktop->observerCount(), 2u);
    std::shared_ptr<AXObserver> mailObserver;
    world.onQueue([&](WindowTracker& tracker) {
        mailObserver = Api::accessibilityObservers(tracker).at(mail);
    });
    AXElement inboxElement = world.desktop->windowElement(inbox);

    world.desktop->terminate(mail);
    world.runtime->runUntilIdle();
    world.settle(2);

    world.onQueue([&](WindowTracker& tracker) {
        EXPECT_EQ(Api::accessibilityObservers(tracker).count(mail), 0u);
        EXPECT_EQ(Api::applicationRegistrations(tracker).count(mail), 0u);
        const auto& observation = Api::accessibilityObservation(tracker);
        EXPECT_EQ(observation.windowElements.count(mail), 0u);
        for (const auto& [identity, record] : observation.windows) {
            EXPECT_NE(identity.processIdentifier, mail);
        }
        EXPECT_EQ(Api::accessibilityObservers(tracker).count(notes), 1u);
    });
    EXPECT_FALSE(mailObserver->isAttachedToMainRunLoop());
    EXPECT_FALSE(world.has("Inbox"));
    EXPECT_TRUE(world.has("Note"));
}

TEST(WindowTrackerObservers, FailedWindowRegistrationIsTriedAgainAfterItsBackOff) {
    TrackerWorld world;
    ProcessIdentifier app = addApp(*world.desktop, "Notes");
    world.desktop->addWindow(app, titled("First"));
    world.start();
    world.settle(2);

    // The application's own registrations are done; those of a new window fail once.
    world.desktop->failRegistrations(app, AXError::cannotComplete);
    WindowNumber later = world.desktop->openWindow(app, titled("Later", 300));
    world.runtime->runUntilIdle();
    world.settle(0.5);
    AXElement element = world.desktop->windowElement(later);
    ASSERT_TRUE(world.has("Later"));
    ASSERT_EQ(world.desktop->registrationCount(element, "AXWindowMoved"), 0u);

    // One second later the window is registered, not a minute later.
    world.desktop->failRegistrations(app, AXError::success);
    world.settle(1.5);
    for (const std::string& name : windowNames) {
        EXPECT_EQ(world.desktop->registrationCount(element, name), 1u) << name;
    }
}

// Two windows of one application, published with the first in front, after which tracking
// has stopped.
struct StoppedTracker : TrackerWorld {
    ProcessIdentifier app = addApp(*desktop, "Notes");
    WindowNumber first = desktop->addWindow(app, titled("First"));
    WindowNumber second = desktop->addWindow(app, titled("Second", 300));

    StoppedTracker() {
        desktop->focus(first);
        start();
        tracker->stopTracking();
    }
};

TEST(WindowTrackerObservers, StopWhileAnAttachIsQueuedLeavesTheStoppedTrackerDeaf) {
    StoppedTracker world;
    ProcessIdentifier app = world.app;
    ASSERT_EQ(world.titles(), (std::vector<std::string>{"First", "Second"}));

    // Tracking again makes a new observer on the tracker queue; its attachment to the main
    // run loop is still queued when tracking stops.
    world.tracker->startTracking();
    std::shared_ptr<AXObserver> observer;
    world.onQueue([&](WindowTracker& tracker) {
        ASSERT_TRUE(Api::installAccessibilityObservers(tracker, {}, {app}, noDeadline));
        observer = Api::accessibilityObservers(tracker).at(app);
    });
    world.tracker->stopTracking();
    world.runtime->runUntilIdle();
    ASSERT_TRUE(observer != nullptr);
    EXPECT_FALSE(observer->isAttachedToMainRunLoop());

    world.desktop->focus(world.second);
    world.settle(1);
    EXPECT_EQ(world.titles(), (std::vector<std::string>{"First", "Second"}));
}

TEST(WindowTrackerObservers, StoppedTrackerHandlesNoNotification) {
    StoppedTracker world;
    WindowNumber second = world.second;
    world.desktop->focus(second);
    world.runtime->runUntilIdle();

    // A notification that was already on its way when tracking stopped.
    world.onQueue([&](WindowTracker& tracker) {
        Api::handleAccessibilityNotification(tracker, world.desktop->windowElement(second),
                                             "AXFocusedWindowChanged");
        Api::handleAccessibilityNotification(tracker, world.desktop->windowElement(second),
                                             "AXUIElementDestroyed");
        EXPECT_FALSE(Api::scheduledDeadline(tracker).has_value());
    });
    EXPECT_EQ(world.titles(), (std::vector<std::string>{"First", "Second"}));
}

}  // namespace
}  // namespace vorsett
