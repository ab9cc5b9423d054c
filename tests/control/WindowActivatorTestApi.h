#pragma once

#include <cstdint>

#include "control/WindowActivator.h"

namespace vorsett {

// Runs the steps of one activation as the activator's queue does, and answers their result
// before delivery: a request superseded meanwhile is reported as such at delivery whatever
// the steps answered, so only here can a test see that the steps themselves stopped.
class WindowActivatorTestApi {
  public:
    // Numbers a request as `activate` does, without submitting a run for it; any thread.
    static std::uint64_t makeRequest(WindowActivator& activator) { return activator.makeRequest(); }

    // The steps for the request, on the activator's queue; waits for them.
    static WindowActivationResult performWindowActivation(WindowActivator& activator,
                                                          const WindowModel& window,
                                                          std::uint64_t token) {
        WindowActivationResult result = WindowActivationResult::failed;
        activator.queue()->sync([&] { result = activator.performWindowActivation(window, token); });
        return result;
    }
};

}  // namespace vorsett
