#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "inventory/WindowModel.h"
#include "platform/Installed.h"
#include "platform/VirtualRuntime.h"
#include "platform/sim/SimulatedDesktop.h"
#include "switching/SwitchSession.h"

namespace vorsett::test {

// Short ways to write the window records a switch session is built from.
WindowModel window(std::int32_t pid, std::uint32_t number, std::string title,
                   std::string applicationName, std::optional<std::string> bundleIdentifier);

// A nested tab of `host` (a tab listed under its window).
WindowModel nestedTab(const WindowModel& host, std::uint64_t tabIdentifier, std::string title,
                      std::int64_t childOrder, bool isFrontTab = false);

// A native tab: a root window of its own that shares `host`'s physical window.
WindowModel nativeTab(const WindowModel& host, std::uint32_t number, std::string title,
                      std::int64_t childOrder);

WindowModel withState(WindowModel window, WindowState state);
WindowModel withProfile(WindowModel window, std::string name, bool isPrivate = false);

InstalledApplication runningApplication(std::string name, std::int32_t pid,
                                        std::optional<std::string> bundleIdentifier);

std::vector<std::string> titlesOf(const std::vector<SwitchTarget>& targets);
std::vector<std::string> namesOf(const std::vector<InstalledApplication>& applications);

// The ports a session may consult (the workspace, for a missing bundle
// identifier), on a virtual runtime.
class SessionEnvironment {
  public:
    SessionEnvironment();

  private:
    std::shared_ptr<VirtualRuntime> runtime_;
    ScopedInstall<Runtime> installRuntime_;
    std::shared_ptr<SimulatedDesktop> desktop_;
    std::unique_ptr<SimulatedDesktop::Installation> installation_;
};

// Options of a test session, set fluently: SessionOptions().frontmost(50).
struct SessionOptions {
    std::vector<InstalledApplication> running_;
    std::optional<std::int32_t> frontmost_;
    SwitchDirection direction_ = SwitchDirection::forward;
    std::set<std::string> collapsed_;
    std::set<std::string> profileSplit_;
    SwitchSession::TabPresentationProvider tabPresentation_;
    SwitchSession::GroupsTabsByWindowProvider groupsTabsByWindow_;
    bool groupsNonVisibleTargets_ = false;
    std::vector<ApplicationRecency> recency_;

    SessionOptions& running(std::vector<InstalledApplication> value) {
        running_ = std::move(value);
        return *this;
    }
    SessionOptions& frontmost(std::int32_t value) {
        frontmost_ = value;
        return *this;
    }
    SessionOptions& direction(SwitchDirection value) {
        direction_ = value;
        return *this;
    }
    SessionOptions& collapsed(std::set<std::string> value) {
        collapsed_ = std::move(value);
        return *this;
    }
    SessionOptions& profileSplit(std::set<std::string> value) {
        profileSplit_ = std::move(value);
        return *this;
    }
    SessionOptions& tabPresentation(SwitchSession::TabPresentationProvider value) {
        tabPresentation_ = std::move(value);
        return *this;
    }
    SessionOptions& groupsTabsByWindow(SwitchSession::GroupsTabsByWindowProvider value) {
        groupsTabsByWindow_ = std::move(value);
        return *this;
    }
    SessionOptions& groupsNonVisibleTargets(bool value) {
        groupsNonVisibleTargets_ = value;
        return *this;
    }
    SessionOptions& recency(std::vector<ApplicationRecency> value) {
        recency_ = std::move(value);
        return *this;
    }
};

std::optional<SwitchSession> makeSession(const std::vector<WindowModel>& windows,
                                         SessionOptions options = {});

}  // namespace vorsett::test
