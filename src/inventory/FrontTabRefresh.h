#pragma once

#include <vector>

#include "inventory/WindowModel.h"
#include "platform/SystemIdentifiers.h"

namespace vorsett {

// The stored records with the front tab of each tabbed window of `processIdentifier` read
// again: when the user picked another tab inside the application since the last refresh,
// the newly selected tab becomes the front tab and takes its window's capture number, and
// the former one gives it up. Same records, same order; only those two fields change.
std::vector<WindowModel> refreshFrontTabs(const std::vector<WindowModel>& models,
                                          ProcessIdentifier processIdentifier);

}  // namespace vorsett
