// What the port keeps of what it read of applications on the accessibility
// bus, against the tests' GTK 3 application on a private desktop. The clock
// is the test's own: what is kept for how long does not depend on how busy
// the machine is.

#include "platform/x11/AtspiApplications.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "support/desktop/AtspiSession.h"
#include "support/desktop/XvfbDesktop.h"

namespace vorsett::test {
namespace {

using Toolkit = FixtureApplication::Toolkit;

class AtspiApplicationsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string whyNot;
        desktop = XvfbDesktop::start(whyNot);
        ASSERT_TRUE(desktop) << whyNot;
        session = AtspiSession::start(whyNot);
        ASSERT_TRUE(session) << whyNot;
        bus = AtspiBus::open(whyNot);
        ASSERT_TRUE(bus) << whyNot;
        applications = std::make_shared<AtspiApplications>(bus, [this] { return clock.load(); });
        bus->post([applications = applications] { applications->start(); });
        FixtureApplication::Options options;
        options.toolkit = Toolkit::gtk;
        options.display = desktop->display();
        fixture = session->startApplication(options, whyNot);
        ASSERT_TRUE(fixture) << whyNot;
    }

    void TearDown() override {
        if (bus) {
            bus->stop();
        }
    }

    // Runs `ask` on the bus's thread and gives what it answers. The asker
    // says it still waits (`waited`) or has given up; either way the answer
    // is caught here.
    template <class T>
    std::optional<T> answer(bool waited, std::function<void(std::function<bool(T)>)> ask) {
        auto promise = std::make_shared<std::promise<T>>();
        std::future<T> future = promise->get_future();
        auto given = std::make_shared<std::atomic<bool>>(false);
        bus->post([ask = std::move(ask), promise, given, waited] {
            ask([promise, given, waited](T value) {
                if (!given->exchange(true)) {
                    promise->set_value(std::move(value));
                }
                return waited;
            });
        });
        // Only a hung application makes this wait long.
        if (future.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            return std::nullopt;
        }
        return future.get();
    }

    std::optional<std::vector<AtspiFrame>> frames(bool waited) {
        using Listed = std::pair<AXError, std::vector<AtspiFrame>>;
        std::optional<Listed> listed =
            answer<Listed>(waited, [applications = applications, pid = fixture->pid()](auto done) {
                applications->frames(pid, [done](AXError error, std::vector<AtspiFrame> frames) {
                    return done(Listed{error, std::move(frames)});
                });
            });
        if (!listed || listed->first != AXError::success) {
            return std::nullopt;
        }
        return listed->second;
    }

    std::optional<AtspiWindowTabs> windowTabs(const atspiWire::ObjectRef& frame, bool waited) {
        return answer<AtspiWindowTabs>(waited, [applications = applications, frame](auto done) {
            applications->windowTabs(frame, done);
        });
    }

    static std::vector<std::string> names(const AtspiWindowTabs& read) {
        std::vector<std::string> found;
        for (const AtspiWindowTabs::Bar& bar : read.bars) {
            for (const auto& [tab, facts] : bar.tabs) {
                found.push_back(facts.name);
            }
        }
        return found;
    }

    // The fixture's window with tabs, once the application lists it.
    std::optional<atspiWire::ObjectRef> tabsFrame() {
        std::optional<atspiWire::ObjectRef> frame;
        XvfbDesktop::waitFor([&] {
            for (const AtspiFrame& listed : frames(true).value_or(std::vector<AtspiFrame>{})) {
                if (listed.name == fixture->title("Tabs")) {
                    frame = listed.ref;
                }
            }
            return frame.has_value();
        });
        return frame;
    }

    std::atomic<double> clock{100.0};
    std::unique_ptr<XvfbDesktop> desktop;
    std::unique_ptr<AtspiSession> session;
    std::unique_ptr<FixtureApplication> fixture;
    std::shared_ptr<AtspiBus> bus;
    std::shared_ptr<AtspiApplications> applications;
};

// A busy application answers after the reader stopped waiting; when the reader
// asks again a while later, what came in is its answer, or no read of such
// an application would ever be in time.
TEST_F(AtspiApplicationsTest, AnAnswerThatCameAfterItsAskerGaveUpIsTheNextAskers) {
    std::optional<atspiWire::ObjectRef> frame = tabsFrame();
    ASSERT_TRUE(frame.has_value());
    const std::string busName = frame->busName;
    const std::vector<std::string> first{"north wiki", "south mail", "east chat"};

    // Frames and tabs, each read for an asker who gave up, then asked for
    // again well after what a read finds is taken as true. An event of the
    // application in between (its windows settling after the start) makes
    // both stale, so the reads are made again until none came between.
    std::uint64_t calls = 0;
    std::optional<AtspiWindowTabs> taken;
    std::optional<std::vector<AtspiFrame>> framesTaken;
    ASSERT_TRUE(XvfbDesktop::waitFor([&] {
        clock = clock + 3 * AtspiApplications::factsLifetime;
        std::optional<AtspiWindowTabs> late = windowTabs(*frame, false);
        std::optional<std::vector<AtspiFrame>> lateFrames = frames(false);
        if (!late || late->error != AXError::success || !lateFrames) {
            return false;
        }
        const std::uint64_t generation = applications->generation(busName);
        clock = clock + 10 * AtspiApplications::factsLifetime;
        calls = bus->callCount();
        taken = windowTabs(*frame, true);
        framesTaken = frames(true);
        return generation == late->generation && applications->generation(busName) == generation;
    }));
    ASSERT_TRUE(taken && framesTaken);
    EXPECT_EQ(taken->error, AXError::success);
    EXPECT_EQ(names(*taken), first);
    EXPECT_FALSE(framesTaken->empty());
    EXPECT_EQ(bus->callCount(), calls) << "asked the application again";
    // Taken, it counts as read when it was taken: its elements' facts hold
    // for the reader's next questions.
    EXPECT_EQ(taken->readAt, clock.load());
    clock = clock + AtspiApplications::factsLifetime / 2;
    EXPECT_EQ(names(windowTabs(*frame, true).value_or(AtspiWindowTabs{})), first);
    EXPECT_EQ(bus->callCount(), calls);

    // Once taken it ages like any read: asked again after its lifetime, the
    // application is read again.
    clock = clock + AtspiApplications::factsLifetime;
    EXPECT_EQ(names(windowTabs(*frame, true).value_or(AtspiWindowTabs{})), first);
    EXPECT_GT(bus->callCount(), calls);

    // An answer nobody took goes with the application's next event: the tab
    // renamed meanwhile is read, not the name kept.
    clock = clock + 2 * AtspiApplications::factsLifetime;
    ASSERT_EQ(names(windowTabs(*frame, false).value_or(AtspiWindowTabs{})), first);
    const std::uint64_t before = applications->generation(busName);
    ASSERT_TRUE(fixture->command("rename 0 west news"));
    ASSERT_TRUE(XvfbDesktop::waitFor([&] { return applications->generation(busName) != before; }));
    clock = clock + 10 * AtspiApplications::factsLifetime;
    EXPECT_EQ(names(windowTabs(*frame, true).value_or(AtspiWindowTabs{})),
              (std::vector<std::string>{"west news", "south mail", "east chat"}));

    // Nor is it kept without end.
    clock = clock + 2 * AtspiApplications::factsLifetime;
    ASSERT_EQ(windowTabs(*frame, false).value_or(AtspiWindowTabs{}).error, AXError::success);
    clock = clock + AtspiApplications::unclaimedLifetime;
    calls = bus->callCount();
    EXPECT_EQ(windowTabs(*frame, true).value_or(AtspiWindowTabs{}).error, AXError::success);
    EXPECT_GT(bus->callCount(), calls);
}

// The same holds for the reads a reader walks a tree with, one element at a
// time: its children, its facts and its actions.
TEST_F(AtspiApplicationsTest, AnElementsReadThatCameAfterItsAskerGaveUpIsTheNextAskers) {
    std::optional<atspiWire::ObjectRef> frame = tabsFrame();
    ASSERT_TRUE(frame.has_value());
    const std::string busName = frame->busName;
    using Children = AtspiApplications::Children;
    using Facts = AtspiApplications::Facts;
    using Actions = AtspiApplications::Actions;
    auto children = [&](bool waited) {
        return answer<Children>(waited, [applications = applications, frame](auto done) {
            applications->children(*frame, done);
        });
    };
    auto facts = [&](bool waited) {
        return answer<Facts>(waited, [applications = applications, frame](auto done) {
            applications->facts(*frame, done);
        });
    };
    auto actions = [&](bool waited) {
        return answer<Actions>(waited, [applications = applications, frame](auto done) {
            applications->actions(*frame, done);
        });
    };
    auto childRefs = [](const std::optional<Children>& read) {
        std::vector<std::string> paths;
        if (read) {
            for (const auto& [child, known] : read->children) {
                paths.push_back(child.path);
            }
        }
        return paths;
    };

    // Each read for an asker who gave up, then asked for again well after
    // what a read finds is taken as true, with no event in between.
    std::uint64_t calls = 0;
    std::optional<Children> late;
    std::optional<Children> taken;
    std::optional<Facts> factsTaken;
    std::optional<Actions> actionsTaken;
    ASSERT_TRUE(XvfbDesktop::waitFor([&] {
        clock = clock + 3 * AtspiApplications::factsLifetime;
        late = children(false);
        std::optional<Facts> lateFacts = facts(false);
        std::optional<Actions> lateActions = actions(false);
        if (!late || late->error != AXError::success || !lateFacts ||
            lateFacts->error != AXError::success || !lateActions ||
            lateActions->error != AXError::success) {
            return false;
        }
        const std::uint64_t generation = applications->generation(busName);
        clock = clock + 10 * AtspiApplications::factsLifetime;
        calls = bus->callCount();
        taken = children(true);
        factsTaken = facts(true);
        actionsTaken = actions(true);
        return generation == late->generation && applications->generation(busName) == generation;
    }));
    ASSERT_TRUE(taken && factsTaken && actionsTaken);
    EXPECT_EQ(bus->callCount(), calls) << "asked the application again";
    EXPECT_EQ(taken->error, AXError::success);
    EXPECT_FALSE(taken->children.empty());
    EXPECT_EQ(childRefs(taken), childRefs(late));
    EXPECT_EQ(taken->readAt, clock.load()) << "its children's facts hold from when it was taken";
    ASSERT_EQ(factsTaken->error, AXError::success);
    EXPECT_EQ(factsTaken->facts->name, fixture->title("Tabs"));
    EXPECT_EQ(actionsTaken->error, AXError::success);

    // Taken, it holds like any read, then the application is asked again.
    clock = clock + AtspiApplications::factsLifetime / 2;
    EXPECT_EQ(childRefs(children(true)), childRefs(late));
    EXPECT_EQ(bus->callCount(), calls);
    clock = clock + AtspiApplications::factsLifetime;
    EXPECT_EQ(childRefs(children(true)), childRefs(late));
    EXPECT_GT(bus->callCount(), calls);

    // An answer nobody took goes with the application's next event.
    clock = clock + 2 * AtspiApplications::factsLifetime;
    ASSERT_EQ(children(false).value_or(Children{}).error, AXError::success);
    const std::uint64_t before = applications->generation(busName);
    ASSERT_TRUE(fixture->command("rename 0 west news"));
    ASSERT_TRUE(XvfbDesktop::waitFor([&] { return applications->generation(busName) != before; }));
    calls = bus->callCount();
    EXPECT_EQ(children(true).value_or(Children{}).error, AXError::success);
    const std::uint64_t oneRead = bus->callCount() - calls;
    EXPECT_GT(oneRead, 0u);

    // Two askers at once share one read.
    clock = clock + 2 * AtspiApplications::unclaimedLifetime;
    auto first = std::make_shared<std::promise<Children>>();
    auto second = std::make_shared<std::promise<Children>>();
    std::future<Children> firstRead = first->get_future();
    std::future<Children> secondRead = second->get_future();
    calls = bus->callCount();
    bus->post([applications = applications, frame, first, second] {
        for (const auto& promise : {first, second}) {
            applications->children(*frame, [promise](Children read) {
                promise->set_value(std::move(read));
                return true;
            });
        }
    });
    ASSERT_EQ(firstRead.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    ASSERT_EQ(secondRead.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(childRefs(firstRead.get()), childRefs(secondRead.get()));
    EXPECT_EQ(bus->callCount() - calls, oneRead);
}

}  // namespace
}  // namespace vorsett::test
