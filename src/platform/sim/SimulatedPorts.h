#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Accessibility.h"
#include "platform/PrivateFunctions.h"
#include "platform/ProcessInfo.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"
#include "platform/sim/SimulatedNotificationCenter.h"

namespace vorsett {

class SimulatedDesktop;

// The port faces of a `SimulatedDesktop`. Each holds its desktop by
// reference: the desktop owns them, and the shared pointers it hands out
// keep the desktop alive.
class SimulatedAccessibility : public Accessibility {
  public:
    explicit SimulatedAccessibility(SimulatedDesktop& desktop) : desktop_(desktop) {}

    bool isProcessTrusted() override;
    bool isProcessTrustedWithPrompt(bool prompt) override;
    AXElement applicationElement(ProcessIdentifier processIdentifier) override;
    std::optional<ProcessIdentifier> processIdentifier(const AXElement& element) override;
    AXError setMessagingTimeout(const AXElement& element, float seconds) override;
    AXAttributeResult copyAttributeValue(const AXElement& element,
                                         const std::string& attribute) override;
    AXError setAttributeValue(const AXElement& element, const std::string& attribute,
                              const AXValue& value) override;
    AXActionNamesResult copyActionNames(const AXElement& element) override;
    AXError performAction(const AXElement& element, const std::string& action) override;
    AXObserverResult createObserver(ProcessIdentifier processIdentifier,
                                    AXObserverCallback callback) override;

  private:
    SimulatedDesktop& desktop_;
};

class SimulatedWindowServer : public WindowServer {
  public:
    explicit SimulatedWindowServer(SimulatedDesktop& desktop) : desktop_(desktop) {}

    std::optional<std::vector<PropertyDictionary>> windowList(WindowListOptions options) override;
    std::optional<std::vector<PropertyDictionary>> windowDescriptions(
        const std::vector<WindowNumber>& windowNumbers) override;
    std::vector<Display> displays() override;
    std::optional<PropertyDictionary> sessionDictionary() override;
    bool preflightScreenCaptureAccess() override;
    bool requestScreenCaptureAccess() override;

  private:
    SimulatedDesktop& desktop_;
};

class SimulatedWorkspace : public Workspace {
  public:
    explicit SimulatedWorkspace(SimulatedDesktop& desktop);

    std::vector<RunningApplication> runningApplications() override;
    std::optional<RunningApplication> frontmostApplication() override;
    std::optional<RunningApplication> runningApplication(
        ProcessIdentifier processIdentifier) override;
    NotificationCenter& workspaceNotificationCenter() override { return workspaceCenter_; }
    NotificationCenter& defaultNotificationCenter() override { return defaultCenter_; }
    NotificationCenter& distributedNotificationCenter() override { return distributedCenter_; }
    WorkspaceOpenResult openURL(const std::string& url) override;
    bool unhideApplication(ProcessIdentifier processIdentifier) override;
    bool activateApplication(ProcessIdentifier processIdentifier) override;
    bool activateApplicationThroughWindow(ProcessIdentifier processIdentifier,
                                          WindowNumber window) override;

    SimulatedNotificationCenter& workspaceCenter() { return workspaceCenter_; }
    SimulatedNotificationCenter& defaultCenter() { return defaultCenter_; }
    SimulatedNotificationCenter& distributedCenter() { return distributedCenter_; }

  private:
    SimulatedDesktop& desktop_;
    SimulatedNotificationCenter workspaceCenter_;
    SimulatedNotificationCenter defaultCenter_;
    SimulatedNotificationCenter distributedCenter_;
};

class SimulatedPrivateFunctions : public PrivateFunctions {
  public:
    explicit SimulatedPrivateFunctions(SimulatedDesktop& desktop) : desktop_(desktop) {}

    PrivateFunctionTable resolve() override;

  private:
    SimulatedDesktop& desktop_;
};

// Process facts a test sets as it likes; the process identifier defaults to
// the desktop's own process.
class SimulatedProcessInfo : public ProcessInfo {
  public:
    explicit SimulatedProcessInfo(SimulatedDesktop& desktop) : desktop_(desktop) {}

    std::vector<std::string> arguments() override;
    std::map<std::string, std::string> environment() override;
    std::optional<std::string> environmentValue(const std::string& name) override;
    ProcessIdentifier processIdentifier() override;
    std::filesystem::path applicationSupportDirectory() override;
    std::filesystem::path cachesDirectory() override;
    std::filesystem::path temporaryDirectory() override;

    void setArguments(std::vector<std::string> arguments);
    void setEnvironment(std::map<std::string, std::string> environment);
    // Folders follow from the environment and this home folder (default
    // "/home/tester"), by the same rules as the real process.
    void setHome(std::filesystem::path home);

  private:
    SimulatedDesktop& desktop_;
    mutable std::mutex mutex_;
    std::vector<std::string> arguments_{"vorsett"};
    std::map<std::string, std::string> environment_;
    std::filesystem::path home_{"/home/tester"};
};

}  // namespace vorsett
