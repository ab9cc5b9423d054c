// Changes of the simulated world that happen a while after they are asked for, as an
// application that takes its time to react to a press.

#include <algorithm>

#include "platform/sim/SimulatedDesktop.h"

namespace vorsett {

void SimulatedDesktop::changeAfter(double seconds, std::function<void()> change) {
    auto shared = std::make_shared<std::function<void()>>(std::move(change));
    double due = 0;
    {
        std::lock_guard lock(mutex_);
        due = runtime().uptime() + std::max(seconds, 0.0);
        scheduledChanges_.push_back(ScheduledChange{due, shared});
    }
    // Nobody may ask the application anything after the time has come; the change still
    // happens then.
    std::weak_ptr<SimulatedDesktop> weak = weak_from_this();
    runtime().mainQueue()->asyncAfter(std::max(seconds, 0.0), [weak] {
        if (auto desktop = weak.lock()) {
            desktop->runDueChanges();
        }
    });
}

void SimulatedDesktop::runDueChanges() {
    for (;;) {
        std::shared_ptr<std::function<void()>> change;
        {
            std::lock_guard lock(mutex_);
            const double now = runtime().uptime();
            auto due = std::find_if(scheduledChanges_.begin(), scheduledChanges_.end(),
                                    [&](const ScheduledChange& item) { return item.due <= now; });
            if (due == scheduledChanges_.end()) {
                return;
            }
            change = due->change;
            scheduledChanges_.erase(due);
        }
        (*change)();
    }
}

}  // namespace vorsett
