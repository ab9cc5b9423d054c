#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "inventory/WindowModel.h"
#include "platform/SystemIdentifiers.h"

namespace vorsett {

// The stored records with the front tab of one tabbed window of `processIdentifier` read
// again: when the user picked another tab inside it since the last refresh, the newly
// selected tab becomes the front tab and takes its window's capture number, and the former
// one gives it up. Same records, same order; only those two fields change.
//
// The window read is `focusedWindow` when it has tabs, else the application's most recent
// tabbed window in `models`: the user can only have picked a tab in the window they were
// in, and reading every window of an application with many would hold up the switcher's
// opening for a change it cannot show (the refresh after the switch reads the rest).
std::vector<WindowModel> refreshFrontTabs(const std::vector<WindowModel>& models,
                                          ProcessIdentifier processIdentifier,
                                          std::optional<uint32_t> focusedWindow);

}  // namespace vorsett
