#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vorsett {

// How the roles of AT-SPI trees read as the accessibility port's roles and
// subroles, so that what reads tab bars, windows and lists reads the same
// whichever toolkit drew them.
struct AtspiRoles {
    struct Mapped {
        std::string role;
        std::optional<std::string> subrole;
    };

    // `atspiRole` is an AtspiRole value.
    static Mapped map(int atspiRole);

    // An action that presses or selects the element (toolkits name it
    // "click", "press", "activate", "switch", …), in any letter case.
    static bool isPressAction(std::string_view name);

    // Elements whose inside is content rather than the application's own
    // controls (web documents, terminals, tabs' pages): searches for tab bars
    // do not walk into them.
    static bool isContent(int atspiRole);
};

}  // namespace vorsett
