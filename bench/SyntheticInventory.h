#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "inventory/WindowModel.h"

namespace vorsett::bench {

// A made-up inventory of `recordCount` window records across 40 applications,
// most recently used first: plain windows, windows with nested tabs (browsers),
// native tabs sharing one window (terminals), tabs listed as rows of their own
// (the file manager, an IDE), a few minimized or hidden windows, and titles
// shaped like real ones (paths, pull requests, mail folders, with dashes,
// accents, CJK and the odd emoji). The same count always gives the same
// records.
std::vector<WindowModel> syntheticInventory(std::size_t recordCount);

}  // namespace vorsett::bench
