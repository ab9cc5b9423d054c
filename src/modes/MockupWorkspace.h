#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/MainQueueNotificationCenter.h"
#include "platform/Runtime.h"
#include "platform/Workspace.h"

namespace vorsett {

// The workspace of a made-up desktop. The mock-up shows only its scene, so
// no real application is reported as running or frontmost, nothing is ever
// opened, and the notification centres carry only what is posted to them.
class MockupWorkspace final : public Workspace {
  public:
    MockupWorkspace()
        : workspaceCenter_(installedRuntime),
          defaultCenter_(installedRuntime),
          distributedCenter_(installedRuntime) {}

    std::vector<RunningApplication> runningApplications() override { return {}; }
    std::optional<RunningApplication> frontmostApplication() override { return std::nullopt; }
    std::optional<RunningApplication> runningApplication(ProcessIdentifier) override {
        return std::nullopt;
    }

    NotificationCenter& workspaceNotificationCenter() override { return workspaceCenter_; }
    NotificationCenter& defaultNotificationCenter() override { return defaultCenter_; }
    NotificationCenter& distributedNotificationCenter() override { return distributedCenter_; }

    // A made-up application has nothing to open; a real one is not started
    // from a picture of the overlay.
    WorkspaceOpenResult openURL(const std::string&) override {
        return WorkspaceOpenResult::failed(WorkspaceOpenError::unknownCode,
                                           "a mock-up opens nothing");
    }

  private:
    static Runtime& installedRuntime() { return runtime(); }

    MainQueueNotificationCenter workspaceCenter_;
    MainQueueNotificationCenter defaultCenter_;
    MainQueueNotificationCenter distributedCenter_;
};

}  // namespace vorsett
