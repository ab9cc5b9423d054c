#pragma once

#include <optional>
#include <vector>

#include "platform/WindowServer.h"

namespace vorsett {

// The window server of a made-up desktop: its windows live only in the
// mock-up's recency store, so the server lists none, knows no display that
// could be asleep and no login session that could be locked, and lets the
// mock-up capture (it never does).
class MockupWindowServer final : public WindowServer {
  public:
    std::optional<std::vector<PropertyDictionary>> windowList(WindowListOptions) override {
        return std::vector<PropertyDictionary>{};
    }
    std::optional<std::vector<PropertyDictionary>> windowDescriptions(
        const std::vector<WindowNumber>&) override {
        return std::vector<PropertyDictionary>{};
    }
    std::vector<Display> displays() override { return {}; }
    std::optional<PropertyDictionary> sessionDictionary() override { return std::nullopt; }
    bool preflightScreenCaptureAccess() override { return true; }
    bool requestScreenCaptureAccess() override { return true; }
};

}  // namespace vorsett
