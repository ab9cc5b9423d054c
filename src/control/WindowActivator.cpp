#include "control/WindowActivator.h"

#include <fmt/format.h>

#include "control/MacWindowActivationSystem.h"
#include "platform/Confinement.h"

namespace vorsett {

// The request counter. Only a new request changes it, always with a broadcast, so that
// an older activation pausing between two focus queries wakes at once and finds itself
// superseded.
class WindowActivationRequests {
  public:
    explicit WindowActivationRequests(std::shared_ptr<RuntimeCondition> condition)
        : condition_(std::move(condition)) {}

    // Numbers a new request; its token is the counter's new value.
    std::uint64_t makeRequest() {
        std::uint64_t token = 0;
        condition_->broadcast([&] { token = ++current_; });
        return token;
    }

    std::uint64_t current() const {
        std::uint64_t value = 0;
        condition_->withLock([&] { value = current_; });
        return value;
    }

    bool isCurrent(std::uint64_t token) const { return current() == token; }

    // Waits until the deadline unless a newer request comes first.
    void pause(std::uint64_t token, double deadline) {
        condition_->waitUntil(deadline, [&] { return current_ != token; });
    }

  private:
    std::shared_ptr<RuntimeCondition> condition_;
    std::uint64_t current_ = 0;  // guarded by the condition's lock
};

std::shared_ptr<WindowActivator> WindowActivator::make() {
    return make(Configuration{});
}

std::shared_ptr<WindowActivator> WindowActivator::make(Configuration configuration) {
    return std::shared_ptr<WindowActivator>(new WindowActivator(std::move(configuration)));
}

WindowActivator::WindowActivator(Configuration configuration)
    : queue_(runtime().makeQueue("app.quorvell.Vorsett.window-activator",
                                 QualityOfService::userInteractive)),
      system_(configuration.system ? std::move(configuration.system)
                                   : std::make_shared<MacWindowActivationSystem>()),
      requests_(std::make_shared<WindowActivationRequests>(runtime().makeCondition())),
      confirmationAttempts_(configuration.confirmationAttempts),
      confirmationInterval_(configuration.confirmationInterval),
      focusSettle_(configuration.focusSettle),
      callbackQueue_(configuration.callbackQueue ? std::move(configuration.callbackQueue)
                                                 : runtime().mainQueue()),
      activateDiscordServer_(std::move(configuration.activateDiscordServer)),
      pressFreshMenuItem_(std::move(configuration.pressFreshMenuItem)) {
    if (!activateDiscordServer_) {
        activateDiscordServer_ = [](const WindowModel&, const std::function<bool()>&) {
            return false;
        };
    }
    if (!pressFreshMenuItem_) {
        pressFreshMenuItem_ = [](const WindowModel&) { return false; };
    }
}

WindowActivator::~WindowActivator() = default;

void WindowActivator::activate(const WindowModel& window,
                               std::function<void(WindowActivationResult)> completion) {
    VORSETT_ASSERT_MAIN_QUEUE();
    const Token token = makeRequest();
    ++requestsInFlight_;
    const double requestedAt = runtime().uptime();
    SignpostLog& signposts = SignpostLog::pointsOfInterest();
    const SignpostID signpost = signposts.makeSignpostID();
    signposts.beginInterval("ActivationQueueWait", signpost);
    // The run holds the activator: every request gets its completion, even when the
    // owner lets go of the activator meanwhile.
    queue_->async([self = shared_from_this(), window, token, requestedAt, signpost,
                   completion = std::move(completion)]() mutable {
        self->serve(window, token, requestedAt, signpost, std::move(completion));
    });
}

void WindowActivator::serve(const WindowModel& window, Token token, double requestedAt,
                            SignpostID signpost,
                            std::function<void(WindowActivationResult)> completion) {
    VORSETT_ASSERT_ON_QUEUE(*queue_);
    const double serviceStart = runtime().uptime();
    SignpostLog::pointsOfInterest().endInterval("ActivationQueueWait", signpost);
    confirmationDuration_ = 0;
    const WindowActivationResult result = performWindowActivation(window, token);
    const double serviceEnd = runtime().uptime();
    WindowActivationTiming timing;
    timing.queueWait = serviceStart - requestedAt;
    timing.service = serviceEnd - serviceStart;
    timing.confirmation = confirmationDuration_;
    callbackQueue_->async(
        [self = shared_from_this(), token, result, timing, completion = std::move(completion)] {
            self->deliver(token, result, timing, completion);
        });
}

void WindowActivator::deliver(Token token, WindowActivationResult serviceResult,
                              WindowActivationTiming timing,
                              const std::function<void(WindowActivationResult)>& completion) {
    VORSETT_ASSERT_ON_QUEUE(*callbackQueue_);
    // A window activated after a newer request was made is still reported as
    // superseded: the newer request is what the user wants now.
    timing.result = isCurrent(token) ? serviceResult : WindowActivationResult::superseded;
    if (timingDidRecord) {
        timingDidRecord(timing);
    }
    if (completion) {
        completion(timing.result);
    }
    // Counted down after the completion, so whatever the completion records
    // (the switch's statistics) is done once no request is in flight.
    --requestsInFlight_;
}

WindowActivator::Token WindowActivator::makeRequest() {
    return requests_->makeRequest();
}

bool WindowActivator::isCurrent(Token token) const {
    return requests_->isCurrent(token);
}

std::optional<WindowActivationResult> WindowActivator::confirmActivation(
    const WindowModel& window, Token token, bool acceptsFrontmostApplication,
    const std::function<void()>& askAgain) {
    VORSETT_ASSERT_ON_QUEUE(*queue_);
    const double start = runtime().uptime();
    SignpostLog& signposts = SignpostLog::pointsOfInterest();
    const SignpostID signpost = signposts.makeSignpostID();
    signposts.beginInterval("ActivationConfirmation", signpost);

    std::optional<WindowActivationResult> outcome;
    // Since when the window has been seen focused at every query; it is looked at
    // until it has kept the focus for the settle.
    std::optional<double> focusedSince;
    bool askedAgain = false;
    for (std::int64_t attempt = 0;; ++attempt) {
        if (!isCurrent(token)) {
            outcome = WindowActivationResult::superseded;
            break;
        }
        const WindowActivationResult verdict = system_->focusedWindowMatches(window);
        const double now = runtime().uptime();
        const bool focused =
            verdict == WindowActivationResult::activated ||
            (verdict == WindowActivationResult::failed && acceptsFrontmostApplication);
        // A microsecond's grace: pauses that add up to the settle count as reaching it.
        if (focused && focusedSince && now - *focusedSince >= focusSettle_ - 1e-6) {
            outcome = WindowActivationResult::activated;
            break;
        }
        if (!focused && verdict != WindowActivationResult::failed &&
            verdict != WindowActivationResult::unconfirmed) {
            outcome = verdict;
            break;
        }
        if (!focused && focusedSince) {
            log_.info(
                fmt::format("Focus taken back from window {}", window.identity.windowIdentifier));
            if (!askAgain) {
                // The window came forward and had the focus; whoever took it did so
                // after, and asking for the window again would take it from them.
                outcome = WindowActivationResult::activated;
                break;
            }
            if (!askedAgain && isCurrent(token)) {
                askedAgain = true;
                askAgain();
                // The request made again has its own queries to come true.
                attempt = -1;
            }
        }
        if (!focused) {
            focusedSince.reset();
        } else if (!focusedSince) {
            focusedSince = now;
        }
        // A window seen focused is looked at until its settle is over even after the
        // last attempt: a switch is not confirmed on a focus that may be taken back.
        if (!focusedSince && attempt + 1 >= confirmationAttempts_) {
            break;  // exhausted
        }
        // A newer request ends the pause at once, and the check that begins the next
        // attempt ends the run.
        requests_->pause(token, runtime().uptime() + confirmationInterval_);
    }

    signposts.endInterval("ActivationConfirmation", signpost);
    confirmationDuration_ += runtime().uptime() - start;
    return outcome;
}

}  // namespace vorsett
