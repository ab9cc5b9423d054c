#pragma once

#include <optional>

#include "settings/ApplicationPresentation.h"

namespace vorsett {

// One press of the rows key moves the highlighted application one step
// through its row grouping: application → windows → tabs (when it has tabs)
// → application. The step says what the settings store is told.
struct RowsCycleStep {
    // Written first: whether the application is listed as one row.
    bool grouped = false;
    // Written second, when present: how its eligible tabs are listed.
    std::optional<EligibleWindowTabPresentation> tabPresentation;
    ApplicationLevel nextLevel = ApplicationLevel::application;

    friend bool operator==(const RowsCycleStep&, const RowsCycleStep&) = default;

    static RowsCycleStep after(ApplicationLevel current, bool hasTabs);
};

}  // namespace vorsett
