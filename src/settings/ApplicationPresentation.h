#pragma once

#include <string_view>

namespace vorsett {

// How the switcher lists the windows and tabs of one application. These are
// kept apart from the settings store so that the inventory and the switch
// model can name them without taking in the whole store.

// Whether the tabs of an application whose tabs are eligible are listed as
// separate targets or nested under their window.
enum class EligibleWindowTabPresentation { separate, nested };

// What one listed target of an application stands for.
enum class ApplicationLevel { application, windows, tabs };

// The stored forms: the case names.
std::string_view rawValue(EligibleWindowTabPresentation presentation);
std::string_view rawValue(ApplicationLevel level);

}  // namespace vorsett
