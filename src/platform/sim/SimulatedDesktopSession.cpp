#include <algorithm>

#include "platform/sim/SimulatedDesktop.h"
#include "platform/sim/SimulatedObserver.h"
#include "platform/sim/SimulatedPorts.h"

namespace vorsett {

// ---- Session, power and displays -------------------------------------------------------

void SimulatedDesktop::sleepDisplays() {
    Outbox outbox;
    {
        std::lock_guard lock(mutex_);
        for (auto& display : displays_) {
            display.isAsleep = true;
        }
        postWorkspace(WorkspaceNotification::screensDidSleep, std::nullopt, outbox);
    }
    flush(outbox);
}

void SimulatedDesktop::wakeDisplays() {
    Outbox outbox;
    {
        std::lock_guard lock(mutex_);
        for (auto& display : displays_) {
            display.isAsleep = false;
        }
        postWorkspace(WorkspaceNotification::screensDidWake, std::nullopt, outbox);
    }
    flush(outbox);
}

void SimulatedDesktop::sleepSystem() {
    Outbox outbox;
    {
        std::lock_guard lock(mutex_);
        postWorkspace(WorkspaceNotification::willSleep, std::nullopt, outbox);
        for (auto& display : displays_) {
            display.isAsleep = true;
        }
        postWorkspace(WorkspaceNotification::screensDidSleep, std::nullopt, outbox);
    }
    flush(outbox);
}

void SimulatedDesktop::wakeSystem() {
    Outbox outbox;
    {
        std::lock_guard lock(mutex_);
        postWorkspace(WorkspaceNotification::didWake, std::nullopt, outbox);
        for (auto& display : displays_) {
            display.isAsleep = false;
        }
        postWorkspace(WorkspaceNotification::screensDidWake, std::nullopt, outbox);
    }
    flush(outbox);
}

void SimulatedDesktop::lockScreen() {
    Outbox outbox;
    {
        std::lock_guard lock(mutex_);
        screenLocked_ = true;
        postDistributed(DistributedNotification::screenIsLocked, outbox);
    }
    flush(outbox);
}

void SimulatedDesktop::unlockScreen() {
    Outbox outbox;
    {
        std::lock_guard lock(mutex_);
        screenLocked_ = false;
        postDistributed(DistributedNotification::screenIsUnlocked, outbox);
    }
    flush(outbox);
}

void SimulatedDesktop::startScreenSaver() {
    Outbox outbox;
    {
        std::lock_guard lock(mutex_);
        postDistributed(DistributedNotification::screensaverDidStart, outbox);
    }
    flush(outbox);
}

void SimulatedDesktop::stopScreenSaver() {
    Outbox outbox;
    {
        std::lock_guard lock(mutex_);
        postDistributed(DistributedNotification::screensaverDidStop, outbox);
    }
    flush(outbox);
}

void SimulatedDesktop::setSessionOnConsole(bool onConsole) {
    Outbox outbox;
    {
        std::lock_guard lock(mutex_);
        if (sessionOnConsole_ == onConsole) {
            return;
        }
        sessionOnConsole_ = onConsole;
        postWorkspace(onConsole ? WorkspaceNotification::sessionDidBecomeActive
                                : WorkspaceNotification::sessionDidResignActive,
                      std::nullopt, outbox);
    }
    flush(outbox);
}

void SimulatedDesktop::changeDisplays(std::vector<Display> displays) {
    Outbox outbox;
    {
        std::lock_guard lock(mutex_);
        displays_ = std::move(displays);
        postDefault(ApplicationNotification::didChangeScreenParameters, outbox);
    }
    flush(outbox);
}

}  // namespace vorsett
