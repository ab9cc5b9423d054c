#pragma once

#include <atomic>

namespace vorsett {

// Known faults that the chaos driver can put into the program, to show that each of its
// checks catches the fault it is there for (`vorsett_chaos --mutants`). The hooks are
// compiled in only where VORSETT_FAULT_INJECTION is defined (the sanitizer tree, which
// only runs tests); everywhere else a hook is the constant false.
enum class InjectedFault : unsigned {
    // The recency order never moves the focused window to the front.
    recencyIgnoresFocus = 1u << 0,
    // Committing a switch takes the first row, whatever is highlighted.
    commitFirstRow = 1u << 1,
    // An open switch session is not brought up to date when the inventory changes.
    sessionIgnoresInventory = 1u << 2,
    // A quick switch goes one row past the window the user was on before.
    quickSwitchSkipsOne = 1u << 3,
    // A window keeps the title the inventory first saw it with.
    titleKeptFromFirstSight = 1u << 4,
    // The first selection counts a row once for each of its windows, so that with the two
    // most recent windows in one row it stays on the row the user is on.
    firstSelectionRepeatsRow = 1u << 5,
    // An open overlay takes the new recency order at each change of the inventory.
    openListFollowsRecency = 1u << 6,
    // A search ranks a word that starts with the query as if the query were inside it.
    searchPrefixAsInside = 1u << 7,
    // The overlay hides the row numbers while they are on.
    rowNumbersHidden = 1u << 8,
    // An open overlay leaves out windows that came since it opened.
    openListDropsNewWindows = 1u << 9,
    // A move of the selection goes two rows.
    moveGoesTwoRows = 1u << 10,
};

// The faults injected now; none unless the chaos driver asked for some.
std::atomic<unsigned>& injectedFaults();

inline bool isFaultInjected(InjectedFault fault) {
    return (injectedFaults().load(std::memory_order_relaxed) & static_cast<unsigned>(fault)) != 0;
}

}  // namespace vorsett

#ifdef VORSETT_FAULT_INJECTION
#define VORSETT_INJECTED_FAULT(fault) (::vorsett::isFaultInjected(::vorsett::InjectedFault::fault))
#else
#define VORSETT_INJECTED_FAULT(fault) false
#endif
