#include "platform/x11/X11PortObserver.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/VirtualRuntime.h"
#include "platform/x11/X11Accessibility.h"

namespace vorsett {
namespace {

// An observer of the shared kind that registers whatever it is given and
// hands a notice on for every registration of an element.
class TestObserver final : public X11PortObserver<int>,
                           public std::enable_shared_from_this<TestObserver> {
  public:
    TestObserver(AXObserverCallback callback, std::shared_ptr<VirtualRuntime> runtime)
        : X11PortObserver(42, std::move(callback), [runtime]() -> Runtime& { return *runtime; }) {}

    AXError addNotification(const AXElement& element, const std::string& notification,
                            std::weak_ptr<void> context) override {
        return addRegistration({element, notification, std::move(context), 7});
    }

    // Posts `notification` about `element` to each of its registrations; the
    // number of registrations posted to.
    std::size_t post(const AXElement& element, const std::string& notification) {
        std::vector<std::weak_ptr<void>> contexts;
        for (const Registration& registration :
             attachedRegistrations([&](const Registration& registration) {
                 return registration.element == element &&
                        registration.notification == notification;
             })) {
            EXPECT_EQ(registration.extra, 7);
            contexts.push_back(registration.context);
        }
        const std::size_t posted = contexts.size();
        if (posted == 0) {
            return 0;
        }
        deliverOnMainQueue(weak_from_this(), element, notification, std::move(contexts),
                           [arrivals = arrivals_] { ++*arrivals; });
        return posted;
    }

    int arrivals() const { return *arrivals_; }

  private:
    std::shared_ptr<int> arrivals_ = std::make_shared<int>(0);
};

class X11PortObserverTest : public ::testing::Test {
  protected:
    std::shared_ptr<VirtualRuntime> runtime = std::make_shared<VirtualRuntime>();
    std::vector<std::string> heard;
    std::shared_ptr<TestObserver> observer = std::make_shared<TestObserver>(
        [this](AXObserver& from, const AXElement&, const std::string& notification,
               const std::weak_ptr<void>& context) {
            EXPECT_EQ(from.processIdentifier(), 42);
            heard.push_back(notification + (context.expired() ? " (owner gone)" : ""));
        },
        runtime);
    AXElement window = X11Accessibility::windowElement(42, 1);
    AXElement other = X11Accessibility::windowElement(42, 2);
    std::shared_ptr<int> owner = std::make_shared<int>(0);
};

TEST_F(X11PortObserverTest, AnElementHasEachNotificationOnceUntilItIsRemoved) {
    struct Step {
        const char* what;
        AXError expected;
        std::function<AXError()> run;
    };
    const std::vector<Step> steps = {
        {"first", AXError::success, [&] { return observer->addNotification(window, "A", owner); }},
        {"again", AXError::notificationAlreadyRegistered,
         [&] { return observer->addNotification(window, "A", owner); }},
        {"other name", AXError::success,
         [&] { return observer->addNotification(window, "B", owner); }},
        {"other element", AXError::success,
         [&] { return observer->addNotification(other, "A", owner); }},
        {"remove", AXError::success, [&] { return observer->removeNotification(window, "A"); }},
        {"remove again", AXError::notificationNotRegistered,
         [&] { return observer->removeNotification(window, "A"); }},
        {"never made", AXError::notificationNotRegistered,
         [&] { return observer->removeNotification(other, "B"); }},
        {"after removal", AXError::success,
         [&] { return observer->addNotification(window, "A", owner); }},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(step.run(), step.expected) << step.what;
    }
}

TEST_F(X11PortObserverTest, NoticesReachTheCallbackOnTheMainQueueOnlyWhileAttached) {
    ASSERT_EQ(observer->addNotification(window, "A", owner), AXError::success);
    ASSERT_EQ(observer->addNotification(other, "A", std::make_shared<int>(0)), AXError::success);

    // Detached, nothing is even posted.
    EXPECT_EQ(observer->post(window, "A"), 0u);
    observer->attachToMainRunLoop();
    EXPECT_TRUE(observer->isAttachedToMainRunLoop());
    EXPECT_EQ(observer->post(window, "A"), 1u);
    EXPECT_EQ(observer->post(window, "B"), 0u);
    EXPECT_TRUE(heard.empty()) << "handed on only when the main queue runs";
    runtime->runUntilIdle();
    EXPECT_EQ(heard, (std::vector<std::string>{"A"}));

    // An owner gone by then still hears of it as gone, and the callback
    // decides; a registration's notice reaches its own context only.
    EXPECT_EQ(observer->post(other, "A"), 1u);
    runtime->runUntilIdle();
    EXPECT_EQ(heard, (std::vector<std::string>{"A", "A (owner gone)"}));

    // Detached between posting and arriving: it arrives, and goes no further.
    EXPECT_EQ(observer->post(window, "A"), 1u);
    observer->detachFromMainRunLoop();
    runtime->runUntilIdle();
    EXPECT_EQ(observer->arrivals(), 3);
    EXPECT_EQ(heard.size(), 2u);
}

TEST_F(X11PortObserverTest, AnObserverReleasedBeforeItsNoticeArrivesHearsNothing) {
    ASSERT_EQ(observer->addNotification(window, "A", owner), AXError::success);
    observer->attachToMainRunLoop();
    EXPECT_EQ(observer->post(window, "A"), 1u);
    std::weak_ptr<TestObserver> released = observer;
    observer.reset();
    ASSERT_TRUE(released.expired());
    runtime->runUntilIdle();
    EXPECT_TRUE(heard.empty());
}

}  // namespace
}  // namespace vorsett
