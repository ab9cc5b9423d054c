#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "control/WindowActivationResult.h"
#include "control/WindowActivationSystem.h"
#include "inventory/WindowModel.h"
#include "platform/Log.h"
#include "platform/Runtime.h"

namespace vorsett {

class WindowActivationRequests;

// Brings one chosen window to the front, makes it key and confirms that it became the
// focused window. Activations run one at a time on the activator's own queue, so that
// slow accessibility and window-server calls never hold up the main queue. Every request
// gets a number; a newer request supersedes all older ones at once, and an older
// activation still queued or running stops at its next check and reports `superseded`.
// Results come back on the callback queue (the main queue).
class WindowActivator : public std::enable_shared_from_this<WindowActivator> {
  public:
    // Switches a chat window to one server; the second argument answers whether the
    // request is still current. Runs on the activator's queue.
    using ServerActivation =
        std::function<bool(const WindowModel& window, const std::function<bool()>& isCurrent)>;
    // Reads a menu afresh and presses the item for the window. Runs on the activator's
    // queue.
    using MenuItemPress = std::function<bool(const WindowModel& window)>;

    struct Configuration {
        // The platform operations; the installed desktop's when absent.
        std::shared_ptr<WindowActivationSystem> system;
        // Where results are delivered; the main queue when absent.
        std::shared_ptr<SerialQueue> callbackQueue;
        std::int64_t confirmationAttempts = 4;
        double confirmationInterval = 0.02;
        // How long a focus must be seen kept before a switch counts. A window manager
        // that shows another desktop on the way focuses the window focused there last,
        // and a busy client answers that some tens of milliseconds after the window
        // chosen got the focus, taking it back.
        double focusSettle = 0.1;
        // The chat-server and workspace routes; until they are given, both answer
        // that nothing was activated.
        ServerActivation activateDiscordServer;
        MenuItemPress pressFreshMenuItem;
    };

    static std::shared_ptr<WindowActivator> make();
    static std::shared_ptr<WindowActivator> make(Configuration configuration);
    ~WindowActivator();

    WindowActivator(const WindowActivator&) = delete;
    WindowActivator& operator=(const WindowActivator&) = delete;

    // Asks for the window to be activated and returns at once; main queue. The
    // completion runs exactly once, later, on the callback queue.
    void activate(const WindowModel& window,
                  std::function<void(WindowActivationResult)> completion);

    // Observer of the timing of each delivered activation, called on the callback queue
    // just before the completion. Set it before the first request.
    std::function<void(const WindowActivationTiming&)> timingDidRecord;

    const std::shared_ptr<SerialQueue>& queue() const { return queue_; }

    // Whether some request has not had its completion called yet: the program
    // lets such an activation finish before it quits, so the switch the user
    // made last is counted. Any thread.
    bool hasRequestsInFlight() const { return requestsInFlight_.load() > 0; }

  private:
    friend class WindowActivatorTestApi;
    using Token = std::uint64_t;

    explicit WindowActivator(Configuration configuration);

    // Numbers a new request, which supersedes every older one at once; any confirmation
    // run waiting for focus wakes and finds itself superseded.
    Token makeRequest();

    // The service run of one request, on `queue_`.
    void serve(const WindowModel& window, Token token, double requestedAt, SignpostID signpost,
               std::function<void(WindowActivationResult)> completion);
    // On the callback queue.
    void deliver(Token token, WindowActivationResult serviceResult, WindowActivationTiming timing,
                 const std::function<void(WindowActivationResult)>& completion);

    bool isCurrent(Token token) const;
    // Queries the focus up to `confirmationAttempts_` times with a pause between two
    // queries that a newer request cuts short. A window seen focused is looked at until
    // it has kept the focus for `focusSettle_`, and counts only then: a window manager
    // may hand the focus to another window just after the switch (the window it falls
    // back to on a desktop switch, answering late). Such a focus taken back is asked for
    // again once through `askAgain`, when given; without it the switch counts as made.
    // Ends with `activated` or `superseded`, or with nothing when the queries are
    // exhausted.
    std::optional<WindowActivationResult> confirmActivation(
        const WindowModel& window, Token token, bool acceptsFrontmostApplication,
        const std::function<void()>& askAgain = {});
    // Asks once more for the window, or the host, that the steps brought forward, when
    // it was on another desktop: only a desktop switch hands the focus on by itself.
    // On the desktop shown, a focus taken back is the user's or an application's own
    // choice, made after the window came forward, and is left to stand.
    std::function<void()> askingAgainFor(const WindowModel& window);

    // The steps (WindowActivationSteps.cpp), on `queue_`.
    WindowActivationResult performWindowActivation(const WindowModel& window, Token token);
    WindowActivationResult activateDirectly(const WindowModel& window, Token token);
    WindowActivationResult publicFallback(const WindowModel& window, Token token);
    WindowActivationResult activateThroughHost(const WindowModel& window, const WindowModel& host,
                                               Token token);
    WindowActivationResult classifyUnconfirmedActivation(const WindowModel& window, Token token);

    std::shared_ptr<SerialQueue> queue_;
    Logger log_{"WindowActivator"};
    std::shared_ptr<WindowActivationSystem> system_;
    std::shared_ptr<WindowActivationRequests> requests_;
    std::int64_t confirmationAttempts_;
    double confirmationInterval_;
    double focusSettle_;
    std::shared_ptr<SerialQueue> callbackQueue_;
    ServerActivation activateDiscordServer_;
    MenuItemPress pressFreshMenuItem_;
    // Requests whose completion has not run yet.
    std::atomic<std::size_t> requestsInFlight_ = 0;
    // Time spent confirming during the current service run; `queue_` only.
    double confirmationDuration_ = 0;
};

}  // namespace vorsett
