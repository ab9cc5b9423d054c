#include "control/RowsCycle.h"

namespace vorsett {

RowsCycleStep RowsCycleStep::after(ApplicationLevel current, bool hasTabs) {
    switch (current) {
        case ApplicationLevel::application:
            // Out of the group, with tabs kept inside their windows.
            return {false, EligibleWindowTabPresentation::nested, ApplicationLevel::windows};
        case ApplicationLevel::windows:
            if (hasTabs) {
                return {false, EligibleWindowTabPresentation::separate, ApplicationLevel::tabs};
            }
            return {true, std::nullopt, ApplicationLevel::application};
        case ApplicationLevel::tabs:
            return {true, std::nullopt, ApplicationLevel::application};
    }
    return {true, std::nullopt, ApplicationLevel::application};
}

}  // namespace vorsett
