#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "control/ApplicationFilter.h"
#include "inventory/MRUStore.h"
#include "switching/SwitchSession.h"

namespace vorsett {

// Everything a session is built from, compared by value except for the window
// list, which the store replaces on every change and so compares by identity.
// `workspaceRevision` counts the running-application changes the controller
// has heard of, since the list of applications without windows is not cheap
// to compare.
struct SessionInputsKey {
    std::shared_ptr<const MRUStore::OrderedRecords> windows;
    std::optional<ApplicationFilter> applicationFilter;
    std::vector<ApplicationRecency> applicationRecency;
    std::optional<std::int32_t> frontmostProcessIdentifier;
    SwitchDirection direction = SwitchDirection::forward;
    std::set<std::string> collapsedBundleIdentifiers;
    bool splitsByProfile = false;
    bool groupsNonVisibleTargets = false;
    std::uint64_t workspaceRevision = 0;

    friend bool operator==(const SessionInputsKey&, const SessionInputsKey&) = default;
};

// A session built ahead of its open request, while the overlay's delay runs,
// kept with the inputs it was built from. An open whose inputs are the same
// takes it instead of building again; any difference drops it, so a session
// built from an older list is never shown. Main queue only.
class PreparedSession {
  public:
    // `candidateCount`: the windows and applications it was built from.
    struct Built {
        SwitchSession session;
        std::size_t candidateCount = 0;
    };
    void store(SessionInputsKey inputs, Built built);
    // The kept session when it was built from `inputs`; the kept one is gone
    // afterwards either way.
    std::optional<Built> take(const SessionInputsKey& inputs);
    void clear();
    bool has() const { return prepared_.has_value(); }

  private:
    struct Prepared {
        SessionInputsKey inputs;
        Built built;
    };
    std::optional<Prepared> prepared_;
};

}  // namespace vorsett
