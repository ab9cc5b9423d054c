// The steps of one activation, on the activator's queue: unhide and activate the
// application, bring the window forward through the private window-server calls or the
// public accessibility interface, press tabs and menu items, and confirm the result.
// Before every step that changes the focus the request is checked, and a newer request
// ends the activation at once.

#include <fmt/format.h>

#include "control/WindowActivator.h"
#include "platform/Confinement.h"

namespace vorsett {

namespace {

using Result = WindowActivationResult;

}  // namespace

WindowActivationResult WindowActivator::performWindowActivation(const WindowModel& window,
                                                                Token token) {
    VORSETT_ASSERT_ON_QUEUE(*queue_);
    SignpostLog& signposts = SignpostLog::pointsOfInterest();
    const SignpostID signpost = signposts.makeSignpostID();
    signposts.beginInterval("WindowActivation", signpost);
    auto steps = [&]() -> Result {
        if (!isCurrent(token)) {
            return Result::superseded;
        }
        const ProcessIdentifier pid = window.identity.processIdentifier;
        if (!system_->isApplicationRunning(pid)) {
            return Result::failed;
        }
        if (window.state.contains(WindowState::screenTime())) {
            // The Screen Time overlay keeps the window off screen: bringing its
            // application forward is all that can be done, and there is nothing to
            // confirm.
            system_->unhideApplication(pid);
            system_->activateApplication(window);
            return Result::activated;
        }
        const bool eligible = window.activatesThroughMenuItem || window.isDiscordServerEntry() ||
                              system_->accessibilityWindowIsValid(window);
        if (!eligible) {
            return Result::failed;
        }
        if (std::optional<WindowModel> host = window.hostWindowModel()) {
            return activateThroughHost(window, *host, token);
        }
        return activateDirectly(window, token);
    };
    const Result result = steps();
    signposts.endInterval("WindowActivation", signpost);
    return result;
}

WindowActivationResult WindowActivator::activateDirectly(const WindowModel& window, Token token) {
    const ProcessIdentifier pid = window.identity.processIdentifier;
    system_->unhideApplication(pid);
    if (window.state.contains(WindowState::minimized())) {
        system_->unminimizeWindow(window);
    }
    if (!isCurrent(token)) {
        return Result::superseded;
    }

    if (window.accessibilityActionElement) {
        system_->activateApplication(window);
        if (!isCurrent(token)) {
            return Result::superseded;
        }
        if (system_->pressWindowMenuItem(window) != PressOutcome::pressed) {
            return classifyUnconfirmedActivation(window, token);
        }
        if (std::optional<Result> confirmed =
                confirmActivation(window, token, false, askingAgainFor(window))) {
            return *confirmed;
        }
        return classifyUnconfirmedActivation(window, token);
    }

    if (system_->pressWindowMenuItem(window) == PressOutcome::pressed) {
        // The application picked the window from its own menu; it only has to come
        // forward. A frontmost application whose focused window cannot be told apart
        // from the target counts as done.
        system_->activateApplication(window);
        Result confirmed = confirmActivation(window, token, true).value_or(Result::failed);
        if (confirmed == Result::activated || confirmed == Result::superseded) {
            return confirmed;
        }
    }
    if (!isCurrent(token)) {
        return Result::superseded;
    }
    const bool madeKey = system_->makeWindowFrontAndKey(pid, window.identity.windowIdentifier);
    if (!isCurrent(token)) {
        return Result::superseded;
    }
    if (madeKey) {
        if (!window.accessibilityElement) {
            system_->unhideApplication(pid);
        }
        system_->raiseAndFocusWindow(window);
        if (std::optional<Result> confirmed =
                confirmActivation(window, token, false, askingAgainFor(window))) {
            return *confirmed;
        }
    }
    return publicFallback(window, token);
}

WindowActivationResult WindowActivator::publicFallback(const WindowModel& window, Token token) {
    if (!isCurrent(token)) {
        return Result::superseded;
    }
    const ProcessIdentifier pid = window.identity.processIdentifier;
    const WindowNumber number = window.identity.windowIdentifier;
    log_.debug(fmt::format("Using public activation fallback for window {}", number));
    system_->activateApplication(window);
    // A window minimized since the inventory last looked at it cannot be raised; restoring
    // it is harmless when it is not minimized.
    if (!window.state.contains(WindowState::minimized())) {
        system_->unminimizeWindow(window);
    }
    system_->raiseAndFocusWindow(window);
    if (std::optional<Result> confirmed =
            confirmActivation(window, token, false, askingAgainFor(window))) {
        return *confirmed;
    }
    if (!isCurrent(token)) {
        return Result::superseded;
    }
    log_.error(
        fmt::format("Window activation failed for process {}, window {}, accessibility element: {}",
                    pid, number, window.accessibilityElement.has_value()));
    if (!system_->isApplicationRunning(pid) || !system_->accessibilityWindowIsValid(window)) {
        return Result::failed;
    }
    return Result::unconfirmed;
}

WindowActivationResult WindowActivator::activateThroughHost(const WindowModel& window,
                                                            const WindowModel& host, Token token) {
    if (!system_->accessibilityWindowIsValid(host)) {
        return Result::failed;
    }
    const ProcessIdentifier pid = window.identity.processIdentifier;
    system_->unhideApplication(pid);
    if (host.state.contains(WindowState::minimized())) {
        system_->unminimizeWindow(host);
    }
    if (!isCurrent(token)) {
        return Result::superseded;
    }
    // Through the host: the application's other windows (minimized, or on
    // another desktop) stay where they are.
    system_->activateApplication(host);
    if (!isCurrent(token)) {
        return Result::superseded;
    }
    // Without the private calls the host's own Window-menu item brings it forward.
    bool reached = system_->makeWindowFrontAndKey(host.identity.processIdentifier,
                                                  host.identity.windowIdentifier);
    if (!reached) {
        reached = system_->pressWindowMenuItem(host) == PressOutcome::pressed;
    }
    if (!isCurrent(token)) {
        return Result::superseded;
    }
    if (!reached) {
        return Result::failed;
    }
    system_->raiseAndFocusWindow(host);
    std::optional<Result> hostConfirmed =
        confirmActivation(host, token, false, askingAgainFor(host));
    if (!isCurrent(token)) {
        return Result::superseded;
    }
    // A window manager slower than the confirmation (a busy desktop) leaves
    // the host unconfirmed: it was asked to come forward, and what the user
    // chose inside it is pressed all the same.
    if (hostConfirmed && *hostConfirmed != Result::activated) {
        return *hostConfirmed;
    }

    if (window.isDiscordServerEntry()) {
        const bool switched =
            activateDiscordServer_(window, [this, token] { return isCurrent(token); });
        if (!isCurrent(token)) {
            return Result::superseded;
        }
        return switched ? Result::activated : Result::unconfirmed;
    }

    const PressOutcome press = system_->pressWindowMenuItem(window);
    if (press == PressOutcome::pressed && window.activatesThroughMenuItem) {
        // A workspace item switches the window's content; its focus does not
        // change, so there is nothing further to confirm.
        return Result::activated;
    }
    // A busy application may carry out a press it did not answer in time (a
    // browser answers a tab's press once it has shown the tab): whether it did
    // is what the tab's own state tells.
    if (press == PressOutcome::pressed ||
        (press == PressOutcome::unanswered && !window.activatesThroughMenuItem)) {
        if (std::optional<Result> confirmed =
                confirmActivation(window, token, false, askingAgainFor(host))) {
            return *confirmed;
        }
        return classifyUnconfirmedActivation(window, token);
    }
    if (window.activatesThroughMenuItem && isCurrent(token) && pressFreshMenuItem_(window)) {
        return Result::activated;
    }
    if (press == PressOutcome::unanswered) {
        // What the user chose is not known to be gone, only not confirmed.
        return classifyUnconfirmedActivation(window, token);
    }
    if (!isCurrent(token)) {
        return Result::superseded;
    }
    return Result::failed;
}

std::function<void()> WindowActivator::askingAgainFor(const WindowModel& window) {
    if (!window.state.contains(WindowState::otherSpace())) {
        return {};
    }
    return [this, window] {
        system_->activateApplication(window);
        system_->raiseAndFocusWindow(window);
    };
}

WindowActivationResult WindowActivator::classifyUnconfirmedActivation(const WindowModel& window,
                                                                      Token token) {
    if (!isCurrent(token)) {
        return Result::superseded;
    }
    if (!system_->isApplicationRunning(window.identity.processIdentifier)) {
        return Result::failed;
    }
    return system_->accessibilityWindowIsValid(window) ? Result::unconfirmed : Result::failed;
}

}  // namespace vorsett
